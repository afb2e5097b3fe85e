#include "core/OutputFile.h"

#include "core/WriteFailure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morphlane {

OutputFile::OutputFile(const std::filesystem::path& path)
    : m_fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC))
{
    if (m_fd < 0)
        throw WriteFailure(errno);
}

OutputFile::~OutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void OutputFile::write(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WriteFailure(errno);
        }
        if (n == 0)
            throw WriteFailure(EIO);
        p += n;
        size -= static_cast<std::size_t>(n);
        m_written += static_cast<std::size_t>(n);
    }
}

void OutputFile::close()
{
    struct stat info {};
    const int statResult = ::fstat(m_fd, &info);
    const int fd = m_fd;
    m_fd = -1;
    if (statResult != 0) {
        const int error = errno;
        ::close(fd);
        throw WriteFailure(error);
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR)
        throw WriteFailure(errno);
    if (static_cast<std::size_t>(info.st_size) != m_written)
        throw WriteFailure(EIO);
}

} // namespace morphlane
