// The way a PDF's pictures are encoded again when it is shrunk (decoded at a reduced scale, scaled down row by row,
// encoded as JPEG), checked by decoding its results with libvips.
#include "image/VipsRuntime.h"
#include "shrink/JPEGPicture.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cstdlib>
#include <string>
#include <vector>

using namespace morphlane;

namespace {

std::vector<std::uint8_t> flat(int width, int height, const std::vector<std::uint8_t>& colour)
{
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t(width) * height * colour.size());
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), colour.begin(), colour.end());
    return samples;
}

std::vector<std::uint8_t> jpegOf(const std::vector<std::uint8_t>& samples, int width, int height, int bands)
{
    ensureVips();
    const vips::VImage picture = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(samples.data()),
                                                               samples.size(), width, height, bands, VIPS_FORMAT_UCHAR);
    VipsBlob* blob = picture.jpegsave_buffer(vips::VImage::option()->set("Q", 95));
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &size));
    std::vector<std::uint8_t> bytes(data, data + size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

vips::VImage decoded(const jpeg::Encoded& encoded)
{
    ensureVips();
    return vips::VImage::new_from_buffer(encoded.bytes.data(), encoded.bytes.size(), "").copy_memory();
}

struct SizeCase {
    const char* name;
    bool stored; // a stored JPEG, else decoded samples
    int width, height, bands;
    std::optional<double> maxSide;
    int expectedWidth, expectedHeight;
};

TEST(ShrinkJPEG, PicturesComeOutAtTheirSizeAndColour)
{
    const std::vector<SizeCase> cases = {
        {"samples, scaled", false, 400, 300, 3, 200, 200, 150},
        {"grey samples, no limit", false, 123, 77, 1, std::nullopt, 123, 77},
        {"samples already small enough", false, 150, 100, 3, 400, 150, 100},
        // 3/8 of 800 is exactly 300: decoded at that scale, nothing left to scale.
        {"stored, an exact eighth", true, 800, 600, 3, 300, 300, 225},
        // 3/8 of 1000 is 375, then scaled to 333 (166.5 rounds up).
        {"stored, eighths and then scaled", true, 1000, 500, 3, 333, 333, 167},
        {"stored grey, tall", true, 300, 900, 1, 100, 33, 100},
        {"stored, no limit", true, 64, 48, 3, std::nullopt, 64, 48},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> colour =
            c.bands == 3 ? std::vector<std::uint8_t>{200, 100, 50} : std::vector<std::uint8_t>{90};
        const auto samples = flat(c.width, c.height, colour);
        std::optional<jpeg::Encoded> encoded;
        if (c.stored) {
            const auto stored = jpegOf(samples, c.width, c.height, c.bands);
            encoded = jpeg::reencode(stored.data(), stored.size(), c.width, c.height, c.bands, c.maxSide, 70);
        } else {
            encoded = jpeg::encodeSamples(samples.data(), c.width, c.height, c.bands, c.maxSide, 70);
        }
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(encoded->width, c.expectedWidth);
        EXPECT_EQ(encoded->height, c.expectedHeight);
        const vips::VImage result = decoded(*encoded);
        EXPECT_EQ(result.width(), c.expectedWidth);
        EXPECT_EQ(result.height(), c.expectedHeight);
        ASSERT_EQ(result.bands(), c.bands);
        // Every pixel, the edges too, keeps the colour (JPEG's error on a flat colour is a step or two).
        for (int band = 0; band < c.bands; ++band) {
            const vips::VImage plane = result.extract_band(band);
            EXPECT_NEAR(plane.min(), colour[std::size_t(band)], 4) << "band " << band;
            EXPECT_NEAR(plane.max(), colour[std::size_t(band)], 4) << "band " << band;
        }
    }
}

// Scaling averages what lies under each new pixel: black and white columns one pixel wide become grey, where
// picking pixels would keep black and white (and a stored JPEG's own scaling the same).
TEST(ShrinkJPEG, ScalingAveragesFineDetail)
{
    constexpr int width = 240, height = 120;
    std::vector<std::uint8_t> stripes(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stripes[std::size_t(y) * width + std::size_t(x)] = x % 2 ? 255 : 0;
    for (const double side : {100.0, 77.0}) {
        SCOPED_TRACE(side);
        const auto encoded = jpeg::encodeSamples(stripes.data(), width, height, 1, side, 90);
        ASSERT_TRUE(encoded.has_value());
        const vips::VImage result = decoded(*encoded);
        // Inside the edges, where the tent has its whole width.
        const vips::VImage inside = result.crop(2, 2, result.width() - 4, result.height() - 4);
        EXPECT_GT(inside.min(), 90);
        EXPECT_LT(inside.max(), 165);
    }
}

TEST(ShrinkJPEG, PicturesThatAreNotWhatTheyClaimAreLeftAlone)
{
    const auto samples = flat(80, 60, {10, 20, 30});
    const auto stored = jpegOf(samples, 80, 60, 3);
    const auto grey = jpegOf(flat(80, 60, {10}), 80, 60, 1);
    std::vector<std::uint8_t> garbage(4000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 7919 % 251);
    std::vector<std::uint8_t> headless(stored.begin() + 2, stored.end());
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        int width, height, bands;
    } cases[] = {
        {"another width", stored, 81, 60, 3},     {"another height", stored, 80, 59, 3},
        {"grey said to be RGB", grey, 80, 60, 3}, {"RGB said to be grey", stored, 80, 60, 1},
        {"two bands", stored, 80, 60, 2},         {"not a JPEG", garbage, 80, 60, 3},
        {"no start marker", headless, 80, 60, 3},
    };
    for (const auto& c : cases) {
        for (const std::optional<double> side : {std::optional<double>(), std::optional<double>(30)})
            EXPECT_FALSE(jpeg::reencode(c.bytes.data(), c.bytes.size(), c.width, c.height, c.bands, side, 70))
                << c.name << (side ? ", scaled" : "");
    }
    EXPECT_FALSE(jpeg::encodeSamples(samples.data(), 80, 60, 2, std::nullopt, 70));
    EXPECT_FALSE(jpeg::reencode(stored.data(), 0, 80, 60, 3, std::nullopt, 70));
}

// A JPEG cut short still decodes (libjpeg fills the missing rows) and comes out whole at its size.
TEST(ShrinkJPEG, AJPEGCutShortComesOutWhole)
{
    std::vector<std::uint8_t> samples(std::size_t(300) * 200 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint8_t((i * 31 + i / 900) % 256);
    auto stored = jpegOf(samples, 300, 200, 3);
    stored.resize(stored.size() / 2);
    const auto encoded = jpeg::reencode(stored.data(), stored.size(), 300, 200, 3, 100.0, 70);
    ASSERT_TRUE(encoded.has_value());
    const vips::VImage result = decoded(*encoded);
    EXPECT_EQ(result.width(), 100);
    EXPECT_EQ(result.height(), 67);
}

} // namespace
