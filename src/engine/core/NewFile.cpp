#include "engine/NewFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

// Creates an empty, hidden file next to `out` (mode 0666 less the umask, like any new file) and returns its path.
fs::path createTemporary(const fs::path& out)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
    // A name near the 255-byte limit leaves no room for the temporary name's additions: keep its first bytes.
    const std::string stem = out.filename().string().substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = dir / ("." + stem + "." + std::to_string(random() % 1000000000) + ".part");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            throw fs::filesystem_error("Cannot create a file", candidate,
                                       std::error_code(errno, std::generic_category()));
    }
    throw fs::filesystem_error("Cannot create a file", out, std::make_error_code(std::errc::file_exists));
}

// Gives `temporary` the name `out` unless something is there already.
void moveIntoPlace(const fs::path& temporary, const fs::path& out)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw fs::filesystem_error("Cannot name the file", out, std::error_code(errno, std::generic_category()));
    // File systems without RENAME_NOREPLACE: a hard link fails as well when the name is taken.
    if (::link(temporary.c_str(), out.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return;
    }
    if (errno == EEXIST)
        throw fs::filesystem_error("Cannot name the file", out, std::make_error_code(std::errc::file_exists));
    // Neither is supported (FAT, some network file systems): check and rename, the best such a system allows.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(out, ec)))
        throw fs::filesystem_error("Cannot name the file", out, std::make_error_code(std::errc::file_exists));
    fs::rename(temporary, out);
}

} // namespace

void writeNewFile(const fs::path& out, const std::function<void(const fs::path& temporary)>& write)
{
    const fs::path temporary = createTemporary(out);
    try {
        write(temporary);
        moveIntoPlace(temporary, out);
    } catch (...) {
        std::error_code ignored; // the temporary file is ours; removing it is best effort
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace morphlane
