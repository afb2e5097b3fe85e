#include "app/DesktopIntegration.h"

#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <QColor>
#include <QImage>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace morphlane;

TEST(DesktopIntegration, MimeTypesAreThoseTheEngineReads)
{
    const std::vector<std::string> types = DesktopIntegration::mimeTypes();
    ASSERT_TRUE(std::is_sorted(types.begin(), types.end()));
    EXPECT_EQ(std::adjacent_find(types.begin(), types.end()), types.end());
    for (const char* expected : {"image/jpeg",
                                 "image/png",
                                 "image/heif",
                                 "image/tiff",
                                 "image/webp",
                                 "application/pdf",
                                 "text/plain",
                                 "text/html",
                                 "text/markdown",
                                 "application/rtf",
                                 "application/msword",
                                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                 "application/vnd.oasis.opendocument.text",
                                 "audio/mpeg",
                                 "audio/flac",
                                 "audio/x-wav",
                                 "video/mp4",
                                 "video/quicktime",
                                 "video/x-matroska",
                                 "video/webm"})
        EXPECT_NE(std::find(types.begin(), types.end(), expected), types.end()) << expected;

    // Every listed type is one the engine places, by the type's own file names.
    const QMimeDatabase database;
    for (const std::string& name : types) {
        const QMimeType type = database.mimeTypeForName(QString::fromStdString(name));
        ASSERT_TRUE(type.isValid()) << name;
        const QStringList suffixes = type.suffixes();
        EXPECT_TRUE(std::any_of(suffixes.begin(), suffixes.end(), [](const QString& suffix) {
            return detectFileKind("file." + suffix.toStdString()) != FileKind::unsupported;
        })) << name;
    }
}

// The bitmap icon rendered at build time from the scalable one shows the mark.
TEST(DesktopIntegration, RenderedIconShowsTheMark)
{
    const QImage icon(QStringLiteral(MORPHLANE_ICON_256));
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.size(), QSize(256, 256));
    const auto near = [](QColor actual, QColor expected) {
        return std::abs(actual.red() - expected.red()) <= 3 && std::abs(actual.green() - expected.green()) <= 3 &&
               std::abs(actual.blue() - expected.blue()) <= 3 && actual.alpha() == expected.alpha();
    };
    const auto colour = [](OutputFormat format) {
        const Rgb rgb = color(format);
        return QColor::fromRgbF(rgb.red, rgb.green, rgb.blue);
    };
    // Rounded corners are clear; the centre dot is white.
    EXPECT_EQ(icon.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(253, 253).alpha(), 0);
    EXPECT_TRUE(near(icon.pixelColor(128, 128), Qt::white));
    // Dots at 0.28 × size from the centre: jpeg at the top, then clockwise heic, png, mp3, gif, pdf.
    const OutputFormat dots[] = {OutputFormat::jpeg, OutputFormat::heic, OutputFormat::png,
                                 OutputFormat::mp3,  OutputFormat::gif,  OutputFormat::pdf};
    for (int i = 0; i < 6; ++i) {
        const double theta = i / 6.0 * 2 * M_PI;
        const QPoint centre(static_cast<int>(std::lround(128 + 71.68 * std::sin(theta))),
                            static_cast<int>(std::lround(128 - 71.68 * std::cos(theta))));
        EXPECT_TRUE(near(icon.pixelColor(centre), colour(dots[i]))) << i;
    }
    // The tile's dark gradient: lighter near the top (white level 0.17) than near the bottom (0.07).
    const QColor top = icon.pixelColor(128, 8);
    const QColor bottom = icon.pixelColor(128, 247);
    EXPECT_EQ(top.alpha(), 255);
    EXPECT_NEAR(top.red(), 0.165 * 255, 4);
    EXPECT_NEAR(bottom.red(), 0.075 * 255, 4);
}
