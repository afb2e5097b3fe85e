#include "document/DocumentFiles.h"

#include "core/OutputFile.h"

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

void write(const fs::path& path, const QByteArray& data)
{
    OutputFile file(path);
    file.write(data.constData(), static_cast<std::size_t>(data.size()));
    file.close();
}

} // namespace morphlane::DocumentFiles
