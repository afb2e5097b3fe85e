#include "engine/NewFile.h"

#include "core/Unfinished.h"
#include "core/WriteFailure.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

std::string quoted(const std::string& text)
{
    return "\u201C" + text + "\u201D";
}

/// The folder's own name as the user knows it ("gone" for "/home/me/gone/").
std::string folderName(const fs::path& dir)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(dir.empty() ? fs::path(".") : dir, ec).lexically_normal();
    if (!absolute.has_filename())
        absolute = absolute.parent_path();
    const std::string name = absolute.filename().string();
    return name.empty() ? absolute.string() : name;
}

bool folderExists(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(dir.empty() ? fs::path(".") : dir, ec);
}

bool folderFull(const fs::path& dir)
{
    struct statvfs info {};
    return ::statvfs((dir.empty() ? fs::path(".") : dir).c_str(), &info) == 0 && info.f_bavail == 0;
}

/// A hidden temporary beside the result, registered for removal until it is released.
struct Temporary {
    fs::path path;
    Unfinished::Entry entry;
};

Temporary createTemporary(const fs::path& dir, const std::string& resultName, NewFileStart start)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    // A name near the 255-byte limit leaves no room for the temporary name's additions: keep its first bytes.
    const std::string stem = resultName.substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = dir / ("." + stem + "." + std::to_string(random() % 1000000000) + ".part");
        Temporary temporary{candidate, {}};
        try {
            temporary.entry = Unfinished::addPath(candidate, start == NewFileStart::folder);
        } catch (const std::system_error& error) {
            throw WriteFailure(error.code().value());
        }
        int result = 0;
        if (start == NewFileStart::folder) {
            result = ::mkdir(candidate.c_str(), 0777);
        } else {
            // Mode 0666 less the umask, like any new file.
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            result = fd < 0 ? -1 : ::close(fd);
            // The name is proven free and stays ours by its random part; the writer creates the file itself.
            if (result == 0 && start == NewFileStart::nameOnly)
                ::unlink(candidate.c_str());
        }
        if (result == 0)
            return temporary;
        if (errno != EEXIST)
            throw WriteFailure(errno);
    }
    throw WriteFailure(EEXIST);
}

/// Gives `temporary` the name `out` unless something is there already; false when the name is taken.
bool takeName(const fs::path& temporary, const fs::path& out, bool folder)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw WriteFailure(errno);
    if (folder) {
        // Without RENAME_NOREPLACE a new empty folder claims the name; the filled one then replaces it.
        if (::mkdir(out.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                return false;
            throw WriteFailure(errno);
        }
        if (::rename(temporary.c_str(), out.c_str()) != 0) {
            const int error = errno;
            ::rmdir(out.c_str());
            throw WriteFailure(error);
        }
        return true;
    }
    // File systems without RENAME_NOREPLACE: a hard link fails as well when the name is taken.
    if (::link(temporary.c_str(), out.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Neither is supported (FAT, some network file systems): check and rename, the best such a system allows.
    struct stat info {};
    if (::lstat(out.c_str(), &info) == 0)
        return false;
    if (::rename(temporary.c_str(), out.c_str()) != 0)
        throw WriteFailure(errno);
    return true;
}

void removeTemporary(const fs::path& temporary)
{
    std::error_code ignored; // the temporary is ours; removing it is best effort
    fs::remove_all(temporary, ignored);
}

bool within(const fs::path& path, const fs::path& temporary)
{
    const fs::path relative = path.lexically_relative(temporary);
    return !path.empty() && !relative.empty() && *relative.begin() != "..";
}

/// Rethrows the current exception of a failed write as the user's sentence when the system refused the write.
[[noreturn]] void rethrowForUser(const fs::path& dir, const std::string& name, const fs::path& temporary)
{
    try {
        throw;
    } catch (const WriteFailure& failure) {
        throw ConvertError(saveErrorSentence(failure.error(), dir, name));
    } catch (const fs::filesystem_error& error) {
        // Only errors on the result itself: a source the writer could not read keeps its own error.
        if (!temporary.empty() && (within(error.path1(), temporary) || within(error.path2(), temporary)))
            throw ConvertError(saveErrorSentence(error.code().value(), dir, name));
        if (!folderExists(dir))
            throw ConvertError(saveErrorSentence(ENOENT, dir, name));
        throw;
    } catch (...) {
        // A library that reports a refused write in its own words: the folder tells what happened.
        if (!folderExists(dir))
            throw ConvertError(saveErrorSentence(ENOENT, dir, name));
        if (folderFull(dir))
            throw ConvertError(saveErrorSentence(ENOSPC, dir, name));
        throw;
    }
}

void checkWritten(const fs::path& temporary, NewFileStart start)
{
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0)
        throw WriteFailure(errno);
    const bool right = start == NewFileStart::folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!right)
        throw WriteFailure(EIO);
}

void onSignal(int signal)
{
    Unfinished::abandonAll();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Blocked while this handler runs: delivered on return, with its default action.
    ::raise(signal);
}

} // namespace

std::string saveErrorSentence(int error, const fs::path& dir, const std::string& name)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return "You don't have permission to save in " + quoted(folderName(dir)) + ".";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "There isn't enough space to save " + quoted(name) + ".";
    case ENOENT:
    case ENOTDIR:
        if (!folderExists(dir))
            return "The folder " + quoted(folderName(dir)) + " no longer exists.";
        break;
    default: break;
    }
    return "Couldn't save " + quoted(name) + ".";
}

fs::path writeNewFile(const fs::path& dir, const std::string& base, const std::string& ext, const NewFileWriter& write,
                      NewFileStart start)
{
    const std::string name = ext.empty() ? base : base + "." + ext;
    fs::path temporary;
    try {
        Temporary made = createTemporary(dir, name, start);
        temporary = made.path;
        try {
            write(made.path);
            checkWritten(made.path, start);
            // The name can be taken between choosing and renaming: the result then takes the next free one.
            for (int attempt = 0; attempt < 1000; ++attempt) {
                const fs::path out = Converter::uniqueURL(dir, base, ext);
                if (takeName(made.path, out, start == NewFileStart::folder)) {
                    made.entry.release();
                    return out;
                }
            }
            throw WriteFailure(EEXIST);
        } catch (...) {
            removeTemporary(made.path);
            throw;
        }
    } catch (...) {
        rethrowForUser(dir, name, temporary);
    }
}

fs::path writeNewFile(const fs::path& wanted, const NewFileWriter& write, NewFileStart start)
{
    std::string ext = wanted.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return writeNewFile(wanted.parent_path(), wanted.stem().string(), ext, write, start);
}

void abandonUnfinishedWrites() noexcept
{
    Unfinished::abandonAll();
}

void abandonUnfinishedWritesOnExit()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_DFL)
            continue; // ignored (nohup) or handled by someone else: leave it so
        struct sigaction handler {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
    std::atexit([] { Unfinished::abandonAll(); });
}

} // namespace morphlane
