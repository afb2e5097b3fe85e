#include "ui/ThumbnailLoader.h"

#include "engine/Thumbnails.h"
#include "platform/PathText.h"
#include "ui/Background.h"
#include "ui/PictureReader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace morphlane::ThumbnailLoader {
namespace {

// The characters GLib leaves as they are in the path of a file URI; every other byte is percent-encoded.
bool keptInUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!$&'()*+,-./:=@_~").contains(static_cast<char>(c));
}

QString cacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails/");
}

QImage render(const std::filesystem::path& file, FileKind kind, int pixelSize)
{
    if (kind == FileKind::image) {
        QImage image = PictureReader::preview(file, pixelSize);
        if (!image.isNull())
            return image;
    }
    std::optional<ThumbnailImage> picture = renderThumbnail(file, kind, pixelSize);
    if (!picture)
        return {};
    QImage image(picture->rgba.data(), picture->width, picture->height, picture->width * 4, QImage::Format_RGBA8888);
    return image.copy();
}

} // namespace

QString fileUri(const std::filesystem::path& file)
{
    const std::string path = std::filesystem::absolute(file).lexically_normal().string();
    QString uri = QStringLiteral("file://");
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        if (keptInUri(c)) {
            uri += QLatin1Char(static_cast<char>(c));
        } else {
            uri += QLatin1Char('%');
            uri += QLatin1Char(hex[c >> 4]);
            uri += QLatin1Char(hex[c & 0xF]);
        }
    }
    return uri;
}

QString cacheName(const std::filesystem::path& file)
{
    const QByteArray digest = QCryptographicHash::hash(fileUri(file).toLatin1(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()) + QStringLiteral(".png");
}

QImage fromCache(const std::filesystem::path& file, int pixelSize)
{
    const QFileInfo info(pathText(file));
    if (!info.exists())
        return {};
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    const QString name = cacheName(file);
    // The folder whose pictures are at least as large as asked for comes first.
    const std::array<QString, 2> folders = pixelSize <= 128
                                               ? std::array{QStringLiteral("normal"), QStringLiteral("large")}
                                               : std::array{QStringLiteral("large"), QStringLiteral("normal")};
    const QString base = cacheFolder();
    for (const QString& folder : folders) {
        QImage image(base + folder + QLatin1Char('/') + name);
        if (!image.isNull() && image.text(QStringLiteral("Thumb::MTime")) == mtime)
            return image;
    }
    return {};
}

void request(const std::filesystem::path& file, FileKind kind, int pixelSize, QObject* context,
             std::function<void(const QImage&)> done)
{
    Background::run(
        context,
        [file, kind, pixelSize] {
            QImage image = fromCache(file, pixelSize);
            return image.isNull() ? render(file, kind, pixelSize) : image;
        },
        [done = std::move(done)](QObject&, const QImage& image) {
            if (!image.isNull())
                done(image);
        });
}

} // namespace morphlane::ThumbnailLoader
