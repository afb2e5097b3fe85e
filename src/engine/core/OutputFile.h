#pragma once

// A result's temporary file written through its descriptor, every write and the final size checked.

#include <cstddef>
#include <filesystem>

namespace morphlane {

class OutputFile final {
public:
    /// Opens the (empty) temporary file `path` for writing; throws WriteFailure.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Writes all of `data`; throws WriteFailure with the system's error (a full disk, a file size limit).
    void write(const void* data, std::size_t size);

    /// Closes the file and checks that it holds exactly what was written; throws WriteFailure.
    void close();

    /// The bytes written so far.
    std::size_t written() const { return m_written; }

private:
    int m_fd = -1;
    std::size_t m_written = 0;
};

} // namespace morphlane
