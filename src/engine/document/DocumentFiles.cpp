#include "document/DocumentFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace morphlane::DocumentFiles {

namespace {

[[noreturn]] void throwSystemError(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

QByteArray read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throwSystemError("Cannot open the file", path, errno ? errno : ENOENT);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throwSystemError("Cannot read the file", path, errno ? errno : EIO);
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

void writeAll(int fd, const QByteArray& data, const fs::path& path)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throwSystemError("Cannot write the file", path, error);
        }
        p += n;
        left -= n;
    }
}

void write(const fs::path& path, const QByteArray& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throwSystemError("Cannot create the file", path, errno);
    writeAll(fd, data, path);
    if (::close(fd) != 0)
        throwSystemError("Cannot write the file", path, errno);
}

} // namespace morphlane::DocumentFiles
