#include "pdf/FilePool.h"

#include <qpdf/FileInputSource.hh>

#include <algorithm>
#include <sys/stat.h>

namespace morphlane {
namespace {

// What tells one state of a file from another: device and inode, size, modification time. "" when it is gone.
std::string identity(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

} // namespace

FilePool::FilePool(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
{
}

std::shared_ptr<PooledFile> FilePool::open(const std::filesystem::path& file)
{
    auto source = std::make_shared<PooledFile>(shared_from_this(), file);
    source->m_identity = identity(source->m_name);
    source->tell(); // opens it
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
    m_pool->released(this);
}

bool PooledFile::unchanged() const
{
    return !m_identity.empty() && identity(m_name) == m_identity;
}

void PooledFile::close()
{
    if (m_file)
        m_offset = m_file->tell();
    m_file.reset();
    m_pool->released(this);
}

FileInputSource& PooledFile::file()
{
    if (!m_file) {
        auto reopened = std::make_unique<FileInputSource>(m_name.c_str());
        reopened->seek(m_offset, SEEK_SET);
        m_file = std::move(reopened);
    }
    if (m_pool->m_open.empty() || m_pool->m_open.front() != this)
        m_pool->opened(this);
    m_file->setLastOffset(last_offset);
    return *m_file;
}

template <typename Operation> auto PooledFile::withFile(Operation operation)
{
    try {
        FileInputSource& open = file();
        auto result = operation(open);
        last_offset = open.getLastOffset();
        return result;
    } catch (...) {
        m_failed = true;
        throw;
    }
}

qpdf_offset_t PooledFile::findAndSkipNextEOL()
{
    return withFile([](FileInputSource& f) { return f.findAndSkipNextEOL(); });
}

std::string const& PooledFile::getName() const
{
    return m_name;
}

qpdf_offset_t PooledFile::tell()
{
    return withFile([](FileInputSource& f) { return f.tell(); });
}

void PooledFile::seek(qpdf_offset_t offset, int whence)
{
    withFile([&](FileInputSource& f) {
        f.seek(offset, whence);
        return 0;
    });
}

void PooledFile::rewind()
{
    withFile([](FileInputSource& f) {
        f.rewind();
        return 0;
    });
}

size_t PooledFile::read(char* buffer, size_t length)
{
    return withFile([&](FileInputSource& f) { return f.read(buffer, length); });
}

void PooledFile::unreadCh(char ch)
{
    withFile([&](FileInputSource& f) {
        f.unreadCh(ch);
        return 0;
    });
}

} // namespace morphlane
