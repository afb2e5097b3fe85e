#include "GallerySupport.h"

#include "ui/Brand.h"
#include "ui/Thumbnail.h"
#include "ui/ThumbnailLoader.h"

#include "engine/FileKind.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using test::at;
using test::near;
using test::snapshot;

fs::path pathOf(const QString& text)
{
    return fs::path(QFile::encodeName(text).toStdString());
}

// Every test gets its own, empty thumbnail cache.
class ThumbnailTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", m_oldCache); }

    fs::path picture(const QString& name, const QColor& colour, QSize size = QSize(200, 120))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = m_home.filePath(name);
        EXPECT_TRUE(image.save(file));
        return pathOf(file);
    }

    // Writes a cached thumbnail for `file` in `folder` carrying `mtime` as its Thumb::MTime.
    void cache(const fs::path& file, const QString& folder, const QColor& colour, qint64 mtime)
    {
        const QString dir = m_home.filePath(QStringLiteral("cache/thumbnails/") + folder);
        QDir().mkpath(dir);
        QImage image(128, 77, QImage::Format_RGB32);
        image.fill(colour);
        image.setText(QStringLiteral("Thumb::URI"), ThumbnailLoader::fileUri(file));
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        const QString name = dir + QLatin1Char('/') + ThumbnailLoader::cacheName(file);
        ASSERT_TRUE(image.save(name, "png"));
        ASSERT_EQ(QImage(name).text(QStringLiteral("Thumb::MTime")), QString::number(mtime));
    }

    static qint64 mtimeOf(const fs::path& file)
    {
        return QFileInfo(QFile::decodeName(file.c_str())).lastModified().toSecsSinceEpoch();
    }

    QTemporaryDir m_home;
    QByteArray m_oldCache;
};

TEST_F(ThumbnailTest, CacheNamesAreTheMd5OfTheFileUri)
{
    // The example of the freedesktop thumbnail specification.
    EXPECT_EQ(ThumbnailLoader::cacheName("/home/jens/photos/me.png"),
              QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697.png"));
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/tmp/plain.jpg", "file:///tmp/plain.jpg"},
        {"/tmp/a b#c%d?.png", "file:///tmp/a%20b%23c%25d%3F.png"},
        {"/tmp/keep!$&'()*+,-.:=@_~.pdf", "file:///tmp/keep!$&'()*+,-.:=@_~.pdf"},
        {"/tmp/[x]{y}<z>;\"^`|\\.mov", "file:///tmp/%5Bx%5D%7By%7D%3Cz%3E%3B%22%5E%60%7C%5C.mov"},
        {"/tmp/caf\xc3\xa9.txt", "file:///tmp/caf%C3%A9.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailLoader::fileUri(c.path), QString::fromLatin1(c.uri)) << c.path;
}

TEST_F(ThumbnailTest, ACachedThumbnailCountsOnlyWhenItsModificationTimeMatches)
{
    const fs::path file = picture(QStringLiteral("photo.png"), Qt::red);
    EXPECT_TRUE(ThumbnailLoader::fromCache(file, 120).isNull());

    cache(file, QStringLiteral("normal"), Qt::green, mtimeOf(file) - 5);
    EXPECT_TRUE(ThumbnailLoader::fromCache(file, 120).isNull()) << "a stale thumbnail is not used";

    cache(file, QStringLiteral("large"), Qt::blue, mtimeOf(file));
    const QImage large = ThumbnailLoader::fromCache(file, 120);
    ASSERT_FALSE(large.isNull()) << "the other folder is tried too";
    EXPECT_EQ(large.pixelColor(5, 5), QColor(Qt::blue));

    cache(file, QStringLiteral("normal"), Qt::green, mtimeOf(file));
    EXPECT_EQ(ThumbnailLoader::fromCache(file, 120).pixelColor(5, 5), QColor(Qt::green)) << "small asks: normal first";
    EXPECT_EQ(ThumbnailLoader::fromCache(file, 240).pixelColor(5, 5), QColor(Qt::blue)) << "large asks: large first";
    EXPECT_TRUE(ThumbnailLoader::fromCache(pathOf(m_home.filePath(QStringLiteral("missing.png"))), 120).isNull());
}

TEST_F(ThumbnailTest, PlaceholderShowsTheKindsTintedSymbol)
{
    for (FileKind kind : allFileKinds) {
        // A file that does not exist never gets a picture.
        const fs::path file = pathOf(m_home.filePath(QStringLiteral("missing-") + QString::number(int(kind))));
        Thumbnail tile(file, kind, 60);
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile, 20000));
        QThreadPool::globalInstance()->waitForDone();
        test::settle(50);
        EXPECT_FALSE(tile.hasImage());
        const QImage image =
            snapshot(tile, QStringLiteral("thumbnail-placeholder-%1")
                               .arg(QString::fromLatin1(rawValue(kind).data(), rawValue(kind).size())));
        const QColor tint = toQColor(morphlane::tint(kind));
        // The background: the tint at 14 % (inside the rounded corner, away from the symbol).
        const QColor background = at(image, 6, 30);
        EXPECT_NEAR(background.alpha(), 36, 4) << rawValue(kind) << " " << background;
        EXPECT_TRUE(near(QColor(background.red(), background.green(), background.blue()), tint, 16))
            << rawValue(kind) << " " << background;
        // The corner outside the rounded square is empty.
        EXPECT_EQ(at(image, 0, 0).alpha(), 0) << rawValue(kind);
        // The symbol: opaque pixels of the tint in the middle (0.38 × 60 ≈ 23 square).
        int symbol = 0;
        for (int x = 19; x < 41; ++x)
            for (int y = 19; y < 41; ++y) {
                const QColor pixel = at(image, x, y);
                symbol += pixel.alpha() > 200 && near(QColor(pixel.red(), pixel.green(), pixel.blue()), tint, 30);
            }
        EXPECT_GT(symbol, 25) << rawValue(kind);
    }
}

TEST_F(ThumbnailTest, APaintedTileKeepsTheCallersClipAndOpacity)
{
    // As the hub draws its preview: cut round and dimmed to 40 %.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 60, 60));
    painter.setClipPath(circle);
    painter.setOpacity(0.4);
    Thumbnail::paint(painter, QRectF(0, 0, 60, 60), FileKind::image, picture, 1);
    painter.end();
    test::keep(canvas, QStringLiteral("thumbnail-in-circle"));
    // The picture at 40 % over the tint's 14 % at 40 %.
    EXPECT_NEAR(canvas.pixelColor(30, 30).alpha(), 110, 3) << canvas.pixelColor(30, 30);
    // Inside the rounded square but outside the circle: nothing, the border stroke included.
    for (const QPoint outside : {QPoint(4, 4), QPoint(15, 0), QPoint(0, 15)})
        EXPECT_EQ(canvas.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
    EXPECT_GT(canvas.pixelColor(30, 1).alpha(), 0);
}

TEST_F(ThumbnailTest, RenderedPictureFadesInOverTheSymbol)
{
    const fs::path file = picture(QStringLiteral("green.png"), QColor(0, 200, 0));
    Thumbnail tile(file, FileKind::image, 60);
    tile.show();
    ASSERT_TRUE(test::waitUntil([&] { return tile.hasImage(); }));
    EXPECT_LT(tile.imageOpacity(), 1) << "the picture cross-fades in";
    ASSERT_TRUE(test::waitUntil([&] { return tile.imageOpacity() == 1; }, 2000));
    const QImage image = snapshot(tile, QStringLiteral("thumbnail-rendered"));
    // The wide picture fills the square (cropped at the sides) under the clip.
    EXPECT_TRUE(near(at(image, 30, 30), QColor(0, 200, 0), 6)) << at(image, 30, 30);
    EXPECT_TRUE(near(at(image, 3, 30), QColor(0, 200, 0), 20)) << at(image, 3, 30);
    EXPECT_EQ(at(image, 0, 0).alpha(), 0);
}

TEST_F(ThumbnailTest, TheCachedThumbnailWinsOverRendering)
{
    const fs::path file = picture(QStringLiteral("red.png"), Qt::red);
    cache(file, QStringLiteral("normal"), QColor(0, 0, 220), mtimeOf(file));
    Thumbnail tile(file, FileKind::image, 60);
    tile.show();
    ASSERT_TRUE(test::waitUntil([&] { return tile.hasImage() && tile.imageOpacity() == 1; }));
    const QImage image = snapshot(tile, QStringLiteral("thumbnail-cached"));
    EXPECT_TRUE(near(at(image, 30, 30), QColor(0, 0, 220), 6)) << at(image, 30, 30);
}

TEST_F(ThumbnailTest, ALateAnswerForAnotherFileOrAGoneViewHasNoEffect)
{
    const fs::path red = picture(QStringLiteral("red.png"), Qt::red);
    const fs::path blue = picture(QStringLiteral("blue.png"), Qt::blue);
    Thumbnail tile(red, FileKind::image, 60);
    tile.show();
    // The answer for the red file is still on its way when the file changes.
    tile.setFile(blue, FileKind::image);
    ASSERT_TRUE(test::waitUntil([&] { return tile.hasImage() && tile.imageOpacity() == 1; }));
    QThreadPool::globalInstance()->waitForDone();
    test::settle(50);
    EXPECT_TRUE(near(at(tile.grab().toImage(), 30, 30), QColor(Qt::blue), 6));

    // A view hidden before its answer comes keeps its symbol.
    Thumbnail hidden(red, FileKind::image, 60);
    hidden.show();
    hidden.hide();
    QThreadPool::globalInstance()->waitForDone();
    test::settle(50);
    EXPECT_FALSE(hidden.hasImage());

    // An answer for a receiver that is gone is dropped.
    bool called = false;
    auto* receiver = new QObject;
    ThumbnailLoader::request(red, FileKind::image, 64, receiver, [&](const QImage&) { called = true; });
    delete receiver;
    QThreadPool::globalInstance()->waitForDone();
    test::settle(50);
    EXPECT_FALSE(called);
    // The same request with a living receiver is answered.
    QObject living;
    ThumbnailLoader::request(red, FileKind::image, 64, &living,
                             [&](const QImage& image) { called = !image.isNull() && image.width() <= 64; });
    EXPECT_TRUE(test::waitUntil([&] { return called; }));
}

} // namespace
} // namespace morphlane
