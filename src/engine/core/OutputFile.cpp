#include "core/OutputFile.h"

#include "core/WriteFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morphlane {
namespace {

// Writers such as qpdf's hand over pieces of a few bytes each; they reach the system in pieces of this size.
constexpr std::size_t bufferSize = 256 * 1024;

} // namespace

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
    if (m_pending + size > bufferSize)
        flush();
    if (size >= bufferSize) {
        writeOut(p, size);
        return;
    }
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(bufferSize);
    std::memcpy(m_buffer.get() + m_pending, p, size);
    m_pending += size;
}

void OutputFile::flush()
{
    const std::size_t pending = m_pending;
    m_pending = 0;
    writeOut(m_buffer.get(), pending);
}

void OutputFile::writeOut(const char* p, std::size_t size)
{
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
    if (m_pending > 0)
        flush();
    m_buffer.reset();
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
