#pragma once
// Input files for qpdf that share a few open descriptors, so that hundreds of PDFs can stay open as documents
// while only a handful hold a file descriptor (and a read buffer). Single-threaded: one pool and its files belong
// to one task.

#include <qpdf/InputSource.hh>

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

namespace morphlane {

class PooledFile;

/// Keeps at most `capacity` of its files open: a file opens when it is read and stays open until another file
/// needs its descriptor (the least recently read one closes first). Each open file reads through a buffer of
/// its own, so qpdf's many small reads and seeks cost few system calls; a closed file holds neither.
class FilePool final : public std::enable_shared_from_this<FilePool> {
public:
    explicit FilePool(std::size_t capacity);

    /// A source reading `file` through this pool. Opens the file now, so a missing or unreadable file throws
    /// here; later reads reopen it when it was closed meanwhile.
    std::shared_ptr<PooledFile> open(const std::filesystem::path& file);

private:
    friend class PooledFile;
    void opened(PooledFile* file);   // most recently used; closes the least recent beyond the capacity
    void released(PooledFile* file); // closed or destroyed

    std::size_t m_capacity;
    std::list<PooledFile*> m_open; // most recently read first
};

/// One file of a FilePool, as qpdf reads it.
class PooledFile final : public InputSource {
public:
    PooledFile(std::shared_ptr<FilePool> pool, std::filesystem::path file);
    ~PooledFile() override;
    PooledFile(const PooledFile&) = delete;
    PooledFile& operator=(const PooledFile&) = delete;

    /// Whether an open, a seek or a read of this file has failed.
    bool failed() const { return m_failed; }

    /// Whether the file at this source's path is still the one first opened, unchanged: the same file (device
    /// and inode), size and modification time. A document read from it partly at one time and partly at
    /// another is only whole when this holds.
    bool unchanged() const;

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    friend class FilePool;
    void ensureOpen(); // opens the file again when it was closed; the most recently used one now
    template <typename Operation> auto failing(Operation operation);
    std::size_t readAt(char* buffer, std::size_t length); // from m_offset, through the read buffer
    void close();

    std::shared_ptr<FilePool> m_pool;
    std::string m_name;
    int m_fd = -1;                    // -1 while closed
    qpdf_offset_t m_size = 0;         // the file's size when first opened
    qpdf_offset_t m_offset = 0;       // where the next read starts
    std::unique_ptr<char[]> m_buffer; // while open, from the first small read
    std::size_t m_bufferCapacity = 0;
    qpdf_offset_t m_bufferStart = 0;
    std::size_t m_bufferLength = 0;
    bool m_failed = false;
    std::string m_identity; // device, inode, size and modification time when first opened
};

} // namespace morphlane
