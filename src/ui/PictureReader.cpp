#include "ui/PictureReader.h"

#include "platform/PathText.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace morphlane::PictureReader {
namespace {

// Decoded whole before being scaled (every format but JPEG): larger pictures are left to the engine, which
// shrinks them as it reads.
constexpr qint64 wholeDecodeLimit = 40'000'000;

// Whether a PNG carries an Exif chunk before its pixels. libvips turns such a picture by the Exif orientation and
// Qt's PNG reader does not, so those go to the engine to keep sizes and previews the same as the conversion's.
bool pngHasExif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(8))
        return true;
    for (int chunk = 0; chunk < 256; ++chunk) {
        std::array<uchar, 8> head{};
        if (file.read(reinterpret_cast<char*>(head.data()), head.size()) != qint64(head.size()))
            return false;
        const QByteArrayView type(reinterpret_cast<const char*>(head.data()) + 4, 4);
        if (type == "eXIf")
            return true;
        if (type == "IDAT" || type == "IEND")
            return false;
        const quint32 length = qFromBigEndian<quint32>(head.data());
        if (!file.seek(file.pos() + qint64(length) + 4))
            return false;
    }
    return false;
}

// A reader for the file when Qt reads it the way the engine does, with its orientation read from the file.
std::unique_ptr<QImageReader> readerFor(const QString& path)
{
    auto reader = std::make_unique<QImageReader>(path);
    reader->setDecideFormatFromContent(true);
    reader->setAutoTransform(true);
    const QByteArray format = reader->format();
    if (format == "jpeg" || format == "gif" || format == "bmp")
        return reader;
    if (format == "png" && !pngHasExif(path))
        return reader;
    return nullptr;
}

bool turnsSideways(const QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

std::optional<PixelSize> uprightSize(const std::filesystem::path& file)
{
    std::unique_ptr<QImageReader> reader = readerFor(pathText(file));
    if (!reader)
        return Tools::uprightSize(file);
    const QSize size = reader->size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (turnsSideways(*reader))
        return PixelSize{double(size.height()), double(size.width())};
    return PixelSize{double(size.width()), double(size.height())};
}

QImage preview(const std::filesystem::path& file, int maxPixels)
{
    if (maxPixels < 1)
        return {};
    std::unique_ptr<QImageReader> reader = readerFor(pathText(file));
    if (!reader)
        return {};
    const QSize size = reader->size();
    if (!size.isValid() || size.isEmpty())
        return {};
    if (reader->format() != "jpeg" && qint64(size.width()) * size.height() > wholeDecodeLimit)
        return {};
    const double scale = std::min(1.0, double(maxPixels) / std::max(size.width(), size.height()));
    if (scale < 1) {
        // The orientation is applied after scaling, so the stored size is the one scaled.
        reader->setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                    std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader->read();
    if (image.isNull())
        return {};
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace morphlane::PictureReader
