#pragma once

// A result's temporary file written through its descriptor in large pieces, every write and the final size
// checked.

#include <cstddef>
#include <filesystem>
#include <memory>

namespace morphlane {

class OutputFile final {
public:
    /// Opens the (empty) temporary file `path` for writing; throws WriteFailure.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Writes all of `data`, small pieces gathered in a buffer first; throws WriteFailure with the system's
    /// error (a full disk, a file size limit), for gathered pieces at a later write or at close().
    void write(const void* data, std::size_t size);

    /// Writes what is gathered, closes the file and checks that it holds exactly what was written; throws
    /// WriteFailure.
    void close();

    /// The bytes written so far, gathered ones included.
    std::size_t written() const { return m_written + m_pending; }

private:
    void writeOut(const char* data, std::size_t size);
    void flush();

    int m_fd = -1;
    std::size_t m_written = 0; // handed to the system
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_pending = 0; // gathered in m_buffer
};

} // namespace morphlane
