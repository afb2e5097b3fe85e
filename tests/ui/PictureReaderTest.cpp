// Sizes and previews of common pictures read with Qt's image readers must be the ones the conversion engine
// reads (it is the oracle here), and reading them must not load the engine's image module.
#include "ui/PictureReader.h"

#include "engine/Thumbnails.h"
#include "engine/Tools.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

// A TIFF block with one entry: the orientation `value` (big-endian), as Exif carries it.
QByteArray exifOrientation(quint16 value)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    const auto put16 = [&tiff](quint16 v) { tiff.append(char(v >> 8)).append(char(v & 0xFF)); };
    put16(1);      // entries
    put16(0x0112); // Orientation
    put16(3);      // SHORT
    tiff.append(QByteArray("\0\0\0\x01", 4));
    put16(value);
    put16(0);
    tiff.append(QByteArray(4, '\0')); // no next directory
    return tiff;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// 64 × 48 in four coloured quarters, so a turn or a mirror shows in a preview's corners.
QImage quarters(bool alpha)
{
    QImage image(64, 48, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 24, Qt::red);
    painter.fillRect(32, 0, 32, 24, Qt::green);
    painter.fillRect(0, 24, 32, 24, Qt::blue);
    painter.fillRect(32, 24, 32, 24, alpha ? QColor(255, 255, 0, 128) : QColor(Qt::yellow));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95));
    return bytes;
}

// The JPEG with an APP1 Exif segment after its APP0.
QByteArray jpegTurned(quint16 orientation)
{
    QByteArray jpeg = encoded(quarters(false), "JPG");
    const int app0End = 4 + qFromBigEndian<quint16>(jpeg.constData() + 4);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifOrientation(orientation);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
    return jpeg.insert(app0End, segment);
}

// The PNG with an eXIf chunk after its header chunk.
QByteArray pngTurned(quint16 orientation)
{
    QByteArray png = encoded(quarters(true), "PNG");
    const QByteArray body = QByteArray("eXIf") + exifOrientation(orientation);
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(body.size() - 4), chunk.data());
    chunk.append(body);
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    chunk.append(crc);
    return png.insert(8 + 25, chunk);
}

class PictureReaderTest : public testing::Test {
protected:
    fs::path write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return fs::path(QFile::encodeName(path).toStdString());
    }

    QTemporaryDir m_dir;
};

struct Case {
    const char* name;
    QByteArray (*bytes)();
};

const Case pictures[] = {
    {"plain.jpg", [] { return encoded(quarters(false), "JPG"); }},
    {"turned-right.jpg", [] { return jpegTurned(6); }},
    {"turned-left-mirrored.jpg", [] { return jpegTurned(5); }},
    {"upside-down.jpg", [] { return jpegTurned(3); }},
    {"alpha.png", [] { return encoded(quarters(true), "PNG"); }},
    {"turned-right.png", [] { return pngTurned(6); }},
    {"plain.bmp", [] { return encoded(quarters(false), "BMP"); }},
    {"named-png-but-jpeg.png", [] { return encoded(quarters(false), "JPG"); }},
    {"plain.ppm", [] { return encoded(quarters(false), "PPM"); }},
};

QImage engineImage(const ThumbnailImage& picture)
{
    return QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
        .copy();
}

TEST_F(PictureReaderTest, SizesAndPreviewsAreTheEngines)
{
    for (const Case& c : pictures) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(QString::fromLatin1(c.name), c.bytes());
        const std::optional<PixelSize> engineSize = Tools::uprightSize(file);
        ASSERT_TRUE(engineSize);
        EXPECT_EQ(PictureReader::uprightSize(file), engineSize);

        for (const int longest : {32, 200}) {
            SCOPED_TRACE(longest);
            const std::optional<ThumbnailImage> rendered = renderThumbnail(file, FileKind::image, longest);
            ASSERT_TRUE(rendered);
            const QImage expected = engineImage(*rendered);
            const QImage ours = PictureReader::preview(file, longest);
            if (ours.isNull())
                continue; // not a format read here: the engine renders it
            ASSERT_LE(std::abs(ours.width() - expected.width()), 1);
            ASSERT_LE(std::abs(ours.height() - expected.height()), 1);
            // The middle of each quarter, so scaling's blur at the borders does not count.
            for (const auto [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
                const QColor want = expected.pixelColor(int(fx * expected.width()), int(fy * expected.height()));
                const QColor got = ours.pixelColor(int(fx * ours.width()), int(fy * ours.height()));
                EXPECT_NEAR(got.red(), want.red(), 40) << fx << "," << fy;
                EXPECT_NEAR(got.green(), want.green(), 40) << fx << "," << fy;
                EXPECT_NEAR(got.blue(), want.blue(), 40) << fx << "," << fy;
                EXPECT_NEAR(got.alpha(), want.alpha(), 8) << fx << "," << fy;
            }
        }
    }
}

TEST_F(PictureReaderTest, WhatCannotBeReadGivesNothing)
{
    QByteArray truncated = encoded(quarters(false), "JPG").left(12);
    const Case unreadable[] = {
        {"text.jpg", [] { return QByteArray("not a picture at all\n"); }},
        {"empty.png", [] { return QByteArray(); }},
    };
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(QString::fromLatin1(c.name), c.bytes());
        EXPECT_FALSE(PictureReader::uprightSize(file));
        EXPECT_TRUE(PictureReader::preview(file, 64).isNull());
    }
    const fs::path cut = write(QStringLiteral("cut.jpg"), truncated);
    EXPECT_FALSE(PictureReader::uprightSize(cut));
    EXPECT_TRUE(PictureReader::preview(cut, 64).isNull());
    EXPECT_FALSE(PictureReader::uprightSize(m_dir.filePath(QStringLiteral("missing.jpg")).toStdString()));

    const fs::path fine = write(QStringLiteral("fine.jpg"), encoded(quarters(false), "JPG"));
    EXPECT_TRUE(PictureReader::preview(fine, 0).isNull());
    EXPECT_EQ(PictureReader::preview(fine, 1000).size(), QSize(64, 48)) << "never enlarged";
}

bool imageModuleLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libmorphlane-image") != std::string::npos || name.find("libvips") != std::string::npos)
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

TEST_F(PictureReaderTest, CommonPicturesDoNotLoadTheImageModule)
{
    ASSERT_FALSE(imageModuleLoaded()) << "loaded before the test: it proves nothing";
    const fs::path files[] = {
        write(QStringLiteral("a.jpg"), jpegTurned(6)),
        write(QStringLiteral("b.png"), encoded(quarters(true), "PNG")),
        write(QStringLiteral("c.bmp"), encoded(quarters(false), "BMP")),
    };
    for (const fs::path& file : files) {
        EXPECT_TRUE(PictureReader::uprightSize(file));
        EXPECT_FALSE(PictureReader::preview(file, 40).isNull());
    }
    EXPECT_FALSE(imageModuleLoaded());
}

} // namespace
} // namespace morphlane
