#include "GestureSupport.h"

#include "EventLoopWait.h"
#include "platform/FinderSelection.h"

#include <QFile>
#include <QSettings>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <unistd.h>

namespace morphlane::test {

QRect changedBox(const QImage& before, const QImage& now)
{
    if (before.size() != now.size())
        return {};
    QRect box;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            if (a[x] != b[x])
                box = box.united(QRect(x, y, 1, 1));
    }
    return box;
}

bool near(QRect a, QRect b, int tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

std::string text(QRect r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

QPoint ringCorner(QPoint p, QSize ring, QSize screen)
{
    const double x = std::min(std::max(p.x() - ring.width() / 2.0, 4.0), double(screen.width() - ring.width() - 4));
    const double y = std::min(std::max(p.y() - ring.height() / 2.0, 4.0), double(screen.height() - ring.height() - 4));
    return {qRound(x), qRound(y)};
}

void expectRingAtPointer(QRect open, QPoint at, const QImage& before, const QImage& shown)
{
    EXPECT_LE(std::abs(open.center().x() - at.x()), 2) << text(open);
    // The disc reaches well above and below the pointer.
    for (const int dy : {-110, 110})
        EXPECT_NE(before.pixel(at.x(), at.y() + dy), shown.pixel(at.x(), at.y() + dy)) << dy;
}

void expectRingMoved(QRect box, QPoint at, QRect open, QPoint free, QSize ring, QSize screen)
{
    const QRect expected = open.translated(ringCorner(at, ring, screen) - ringCorner(free, ring, screen));
    EXPECT_TRUE(near(box, expected, 2)) << text(box) << " vs " << text(expected);
}

void expectPillPlaced(QRect pill, const PillCase& c)
{
    EXPECT_LE(std::abs(pill.center().x() - c.pointer.x()), 2) << text(pill);
    EXPECT_LE(pill.height(), 56) << text(pill);
    if (c.above) {
        EXPECT_LT(pill.bottom(), c.pointer.y() - 24) << text(pill);
        EXPECT_GE(pill.bottom(), c.pointer.y() - 24 - 4) << text(pill);
    } else {
        EXPECT_GE(pill.top(), c.pointer.y() + 24) << text(pill);
        EXPECT_LE(pill.top(), c.pointer.y() + 24 + 4) << text(pill);
    }
}

CursorPicture themeArrow(int size)
{
    QFile file(QStringLiteral("/usr/share/icons/Adwaita/cursors/left_ptr"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto word = [&](qsizetype at) {
        return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0U;
    };
    if (!bytes.startsWith("Xcur"))
        return {};
    // The table of contents: type, nominal size and position of each chunk; an image chunk then has its header
    // size, type, size, version, width, height, hot spot, delay and the premultiplied ARGB pixels.
    for (quint32 i = 0; i < word(12); ++i) {
        const qsizetype entry = 16 + qsizetype(i) * 12;
        if (word(entry) != 0xfffd0002U || word(entry + 4) != quint32(size))
            continue;
        const qsizetype chunk = word(entry + 8);
        const int width = int(word(chunk + 16));
        const int height = int(word(chunk + 20));
        const qsizetype pixels = chunk + 36;
        if (width <= 0 || height <= 0 || pixels + qsizetype(width) * height * 4 > bytes.size())
            return {};
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = word(pixels + (qsizetype(y) * width + x) * 4);
        }
        return {image, QPoint(int(word(chunk + 24)), int(word(chunk + 28)))};
    }
    return {};
}

QRect visibleBox(const CursorPicture& picture)
{
    QRect box;
    for (int y = 0; y < picture.image.height(); ++y)
        for (int x = 0; x < picture.image.width(); ++x)
            if (qAlpha(picture.image.pixel(x, y)) > 8)
                box = box.united(QRect(x, y, 1, 1));
    return box.translated(-picture.hotSpot);
}

void selectOnly(const std::filesystem::path& file, const std::function<void(std::uint32_t evdevKey)>& controlKey)
{
    ASSERT_TRUE(waitUntil(
        [&] {
            controlKey(KEY_A);
            return FinderSelection::fetch().files == std::vector<std::filesystem::path>{file};
        },
        60000))
        << "the file manager never had " << file << " alone selected";
}

QImage atRest(const std::function<QImage()>& take)
{
    QImage last = take();
    waitUntil(
        [&] {
            settle(300);
            QImage now = take();
            const bool alike = now == last;
            last = std::move(now);
            return alike;
        },
        30000);
    return last;
}

std::size_t filesIn(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::filesystem::path writePhoto(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path photo = folder / "photo.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(QString::fromStdString(photo.string())));
    return photo;
}

void startMorphlane(QProcess& morphlane)
{
    {
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("selectResults"), false);
        settings.setValue(QStringLiteral("shareUsage"), false);
    }
    morphlane.setProcessChannelMode(QProcess::ForwardedChannels);
    morphlane.start(QStringLiteral(MORPHLANE_EXECUTABLE), {});
    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/morphlane-%1.socket").arg(::getuid());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket); }, 60000)) << "the program never listened";
}

void endMorphlane(QProcess& morphlane)
{
    morphlane.terminate();
    if (!morphlane.waitForFinished(10000))
        morphlane.kill();
    morphlane.waitForFinished();
}

} // namespace morphlane::test
