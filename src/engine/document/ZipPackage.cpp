#include "document/ZipPackage.h"

#include <QStringList>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace morphlane {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceFree>;

bool escapes(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return true;
    const auto parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

[[noreturn]] void fail(const char* what, zip_error_t* error)
{
    throw std::runtime_error(std::string(what) + ": " + zip_error_strerror(error));
}

} // namespace

struct ZipPackage::Handle {
    ZipPtr archive;
};

ZipPackage::ZipPackage(const QByteArray& bytes)
    : m_handle(std::make_unique<Handle>())
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr source(
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error));
    if (!source)
        fail("zip source", &error);
    zip_t* archive = zip_open_from_source(source.get(), ZIP_RDONLY, &error);
    if (!archive) {
        std::string message = std::string("not a zip package: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(message);
    }
    source.release(); // the archive owns its source now
    m_handle->archive.reset(archive);
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name || escapes(QString::fromUtf8(name)))
            throw std::runtime_error("zip entry name leaves the package");
    }
}

ZipPackage::~ZipPackage() = default;

bool ZipPackage::contains(const QString& name) const
{
    return zip_name_locate(m_handle->archive.get(), name.toUtf8().constData(), 0) >= 0;
}

std::optional<QByteArray> ZipPackage::read(const QString& name)
{
    if (escapes(name))
        return std::nullopt;
    zip_t* archive = m_handle->archive.get();
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (stat.size > maxEntrySize || m_inflated + stat.size > maxTotalSize)
            throw std::runtime_error("zip entry too large");
    }
    ZipFilePtr file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw std::runtime_error(std::string("zip entry: ") + zip_strerror(archive));
    // The declared size may lie: count what really comes out.
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw std::runtime_error(std::string("zip entry: ") + zip_file_strerror(file.get()));
        if (n == 0)
            break;
        m_inflated += static_cast<std::uint64_t>(n);
        if (static_cast<std::uint64_t>(data.size()) + static_cast<std::uint64_t>(n) > maxEntrySize ||
            m_inflated > maxTotalSize)
            throw std::runtime_error("zip entry too large");
        data.append(buffer, static_cast<qsizetype>(n));
    }
    return data;
}

QByteArray ZipPackage::write(const std::vector<std::pair<QString, QByteArray>>& entries,
                             const std::vector<QString>& stored, int level)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        fail("zip source", &error);
    zip_source_keep(target.get()); // it must outlive the archive so that we can read the result
    ZipPtr archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(target.get()); // drop the reference the failed open did not take
        fail("zip archive", &error);
    }
    for (const auto& [name, data] : entries) {
        zip_source_t* source =
            zip_source_buffer(archive.get(), data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!source)
            throw std::runtime_error(std::string("zip entry: ") + zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(std::string("zip entry: ") + zip_strerror(archive.get()));
        }
        const bool store = std::find(stored.begin(), stored.end(), name) != stored.end();
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(store ? 0 : level));
    }
    if (zip_close(archive.get()) != 0)
        throw std::runtime_error(std::string("zip archive: ") + zip_strerror(archive.get()));
    archive.release(); // closed and freed by zip_close

    QByteArray result;
    if (zip_source_open(target.get()) != 0)
        throw std::runtime_error("zip result unreadable");
    zip_source_seek(target.get(), 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target.get());
    zip_source_seek(target.get(), 0, SEEK_SET);
    if (size > 0) {
        result.resize(static_cast<qsizetype>(size));
        if (zip_source_read(target.get(), result.data(), static_cast<zip_uint64_t>(size)) != size) {
            zip_source_close(target.get());
            throw std::runtime_error("zip result unreadable");
        }
    }
    zip_source_close(target.get());
    return result;
}

std::optional<QString> resolvePackagePath(const QString& base, const QString& target)
{
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/')))
        parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

} // namespace morphlane
