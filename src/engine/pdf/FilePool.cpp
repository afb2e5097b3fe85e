#include "pdf/FilePool.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morphlane {
namespace {

// Bytes read at once from an open file: qpdf reads objects in pieces of a few bytes to 10 KB and seeks between
// them, mostly forward within a short distance.
constexpr std::size_t bufferSize = 128 * 1024;
// The smallest read buffer, for files of a few bytes.
constexpr qpdf_offset_t minimumBufferSize = 4096;

// What tells one state of a file from another: device and inode, size, modification time. "" when it is gone.
std::string identity(const struct stat& info)
{
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

std::string identity(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return identity(info);
}

} // namespace

FilePool::FilePool(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
{
}

std::shared_ptr<PooledFile> FilePool::open(const std::filesystem::path& file)
{
    auto source = std::make_shared<PooledFile>(shared_from_this(), file);
    source->ensureOpen();
    struct stat info {};
    if (::fstat(source->m_fd, &info) != 0)
        throw QPDFSystemError("stat " + source->m_name, errno);
    source->m_identity = identity(info);
    source->m_size = info.st_size;
    return source;
}

void FilePool::opened(PooledFile* file)
{
    m_open.remove(file);
    m_open.push_front(file);
    while (m_open.size() > m_capacity)
        m_open.back()->close(); // removes itself
}

void FilePool::released(PooledFile* file)
{
    m_open.remove(file);
}

PooledFile::PooledFile(std::shared_ptr<FilePool> pool, std::filesystem::path file)
    : m_pool(std::move(pool))
    , m_name(file.string())
{
}

PooledFile::~PooledFile()
{
    close();
}

bool PooledFile::unchanged() const
{
    return !m_identity.empty() && identity(m_name) == m_identity;
}

void PooledFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.reset();
    m_bufferLength = 0;
    m_pool->released(this);
}

void PooledFile::ensureOpen()
{
    if (m_fd < 0) {
        const int fd = ::open(m_name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw QPDFSystemError("open " + m_name, errno);
        m_fd = fd;
        m_bufferLength = 0;
    }
    if (m_pool->m_open.empty() || m_pool->m_open.front() != this)
        m_pool->opened(this);
}

template <typename Operation> auto PooledFile::failing(Operation operation)
{
    try {
        return operation();
    } catch (...) {
        m_failed = true;
        throw;
    }
}

std::size_t PooledFile::readAt(char* buffer, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const qpdf_offset_t bufferEnd = m_bufferStart + static_cast<qpdf_offset_t>(m_bufferLength);
        if (m_offset >= m_bufferStart && m_offset < bufferEnd) {
            const std::size_t take = std::min(length - done, static_cast<std::size_t>(bufferEnd - m_offset));
            std::memcpy(buffer + done, m_buffer.get() + (m_offset - m_bufferStart), take);
            done += take;
            m_offset += static_cast<qpdf_offset_t>(take);
            continue;
        }
        // The end as it was when the file was first opened: qpdf reads past it often (the trailer, the search
        // for a line's end), and a file that has changed since fails the caller's check of it anyway.
        if (m_offset >= m_size)
            break;
        // A large read goes straight into the caller's buffer; a small one fills the read buffer first. The
        // buffer is made on the first small read, no larger than the file (most sources of a merge are a few
        // KB), and left unfilled: pread writes what is read.
        const bool direct = length - done >= bufferSize;
        if (!direct && !m_buffer) {
            m_bufferCapacity = static_cast<std::size_t>(
                std::clamp<qpdf_offset_t>(m_size, minimumBufferSize, static_cast<qpdf_offset_t>(bufferSize)));
            m_buffer = std::make_unique_for_overwrite<char[]>(m_bufferCapacity);
        }
        char* target = direct ? buffer + done : m_buffer.get();
        const std::size_t want = direct ? length - done : m_bufferCapacity;
        ssize_t n;
        while ((n = ::pread(m_fd, target, want, m_offset)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            throw QPDFExc(qpdf_e_system, m_name, "", m_offset, std::string("read: ") + std::strerror(errno));
        if (n == 0)
            break; // the end of the file
        if (direct) {
            done += static_cast<std::size_t>(n);
            m_offset += n;
        } else {
            m_bufferStart = m_offset;
            m_bufferLength = static_cast<std::size_t>(n);
        }
    }
    return done;
}

qpdf_offset_t PooledFile::findAndSkipNextEOL()
{
    // As qpdf's own file source: the offset of the next CR or LF, the position then past every CR and LF that
    // follow it (or the end of the file when there is none).
    return failing([&] {
        ensureOpen();
        char chunk[10240];
        for (;;) {
            const qpdf_offset_t start = m_offset;
            const std::size_t length = readAt(chunk, sizeof chunk);
            if (length == 0) {
                m_offset = m_size;
                return m_offset;
            }
            const auto end = chunk + length;
            const char* eol = std::find_if(chunk, end, [](char c) { return c == '\r' || c == '\n'; });
            if (eol == end)
                continue;
            const qpdf_offset_t result = start + (eol - chunk);
            m_offset = result + 1;
            char c = 0;
            while (readAt(&c, 1) == 1) {
                if (c != '\r' && c != '\n') {
                    --m_offset;
                    break;
                }
            }
            return result;
        }
    });
}

std::string const& PooledFile::getName() const
{
    return m_name;
}

qpdf_offset_t PooledFile::tell()
{
    return failing([&] {
        ensureOpen();
        return m_offset;
    });
}

void PooledFile::seek(qpdf_offset_t offset, int whence)
{
    failing([&] {
        qpdf_offset_t target = offset;
        if (whence == SEEK_CUR)
            target += m_offset;
        else if (whence == SEEK_END)
            target += m_size;
        if (target < 0)
            throw QPDFSystemError("seek to " + m_name + ", offset " + std::to_string(offset), EINVAL);
        m_offset = target;
        return 0;
    });
}

void PooledFile::rewind()
{
    m_offset = 0;
}

size_t PooledFile::read(char* buffer, size_t length)
{
    return failing([&] {
        ensureOpen();
        last_offset = m_offset;
        const std::size_t length_read = readAt(buffer, length);
        if (length_read == 0 && length > 0) {
            // As qpdf's own file source: a read at the end leaves the position (and the last offset) at the end.
            m_offset = m_size;
            last_offset = m_offset;
        }
        return length_read;
    });
}

void PooledFile::unreadCh(char)
{
    if (m_offset > 0)
        --m_offset;
}

} // namespace morphlane
