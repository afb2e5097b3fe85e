#include "TestSupport.h"
#include "engine/Tool.h"
#include "engine/Tools.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <unordered_set>

using namespace morphlane;

namespace {

struct ToolRow {
    Tool tool;
    const char* label;
    const char* suffix;
    const char* id;
};

TEST(ToolModel, LabelsSuffixesAndIdentifiersInListingOrder)
{
    const std::vector<ToolRow> rows = {
        {Tool::crop(CropAspect::square), "1:1", "1x1", "crop.1x1"},
        {Tool::crop(CropAspect::portrait), "4:5", "4x5", "crop.4x5"},
        {Tool::crop(CropAspect::wide), "16:9", "16x9", "crop.16x9"},
        {Tool::crop(CropAspect::tall), "9:16", "9x16", "crop.9x16"},
        {Tool::crop(CropAspect::automatic), "Auto", "trimmed", "crop.trimmed"},
        {Tool::resize(ResizeTarget::half), "50%", "half size", "resize.half size"},
        {Tool::resize(ResizeTarget::hd), "1080", "1080px", "resize.1080px"},
        {Tool::resize(ResizeTarget::large), "2048", "2048px", "resize.2048px"},
        {Tool::resize(ResizeTarget::uhd), "4K", "3840px", "resize.3840px"},
        {Tool::rotate(RotateOp::left), "\u21BA 90\u00B0", "rotated", "rotate.rotated"},
        {Tool::rotate(RotateOp::right), "\u21BB 90\u00B0", "rotated", "rotate.rotated"},
        {Tool::rotate(RotateOp::half), "180\u00B0", "rotated", "rotate.rotated"},
        {Tool::rotate(RotateOp::flip), "Flip", "flipped", "rotate.flipped"},
        {Tool::mute(), "Mute", "muted", "mute"},
    };
    ASSERT_EQ(Tool::all().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Tool::all()[i], rows[i].tool);
        EXPECT_EQ(rows[i].tool.label(), rows[i].label);
        EXPECT_EQ(rows[i].tool.fileSuffix(), rows[i].suffix);
        EXPECT_EQ(rows[i].tool.id(), rows[i].id);
    }
    EXPECT_FALSE(Tool::mute().group().has_value());
    EXPECT_EQ(Tool::rotate(RotateOp::flip).group(), ToolGroup::rotate);
}

TEST(ToolModel, LookupByIdentifier)
{
    EXPECT_EQ(Tool::fromID("rotate.rotated"), Tool::rotate(RotateOp::left));
    EXPECT_EQ(Tool::fromID("resize.3840px"), Tool::resize(ResizeTarget::uhd));
    EXPECT_EQ(Tool::fromID("resize.half size"), Tool::resize(ResizeTarget::half));
    EXPECT_EQ(Tool::fromID("mute"), Tool::mute());
    EXPECT_FALSE(Tool::fromID("rotate.left").has_value());
    EXPECT_FALSE(Tool::fromID("crop.Auto").has_value());
    EXPECT_EQ(toolGroupFromRaw("resize"), ToolGroup::resize);
    EXPECT_FALSE(toolGroupFromRaw("Resize").has_value());

    std::unordered_set<Tool> set(Tool::all().begin(), Tool::all().end());
    EXPECT_EQ(set.size(), 14u);
}

struct SizeCase {
    Tool tool;
    PixelSize source;
    std::optional<PixelSize> expected;
};

TEST(ToolModel, OutputSize)
{
    const std::vector<SizeCase> cases = {
        {Tool::resize(ResizeTarget::hd), {1000, 800}, PixelSize{1000, 800}},
        {Tool::resize(ResizeTarget::half), {1001, 500}, PixelSize{501, 250}},
        {Tool::resize(ResizeTarget::half), {100, 50}, PixelSize{50, 25}},
        {Tool::resize(ResizeTarget::large), {4000, 3000}, PixelSize{2048, 1536}},
        {Tool::resize(ResizeTarget::uhd), {3000, 6000}, PixelSize{1920, 3840}},
        {Tool::crop(CropAspect::wide), {4000, 3000}, PixelSize{4000, 2250}},
        {Tool::crop(CropAspect::tall), {4000, 3000}, PixelSize{1687, 3000}},
        {Tool::crop(CropAspect::square), {4000, 3000}, PixelSize{3000, 3000}},
        {Tool::crop(CropAspect::portrait), {3000, 4000}, PixelSize{3000, 3750}},
        {Tool::crop(CropAspect::automatic), {4000, 3000}, std::nullopt},
        {Tool::rotate(RotateOp::left), {4000, 3000}, PixelSize{3000, 4000}},
        {Tool::rotate(RotateOp::right), {4000, 3000}, PixelSize{3000, 4000}},
        {Tool::rotate(RotateOp::half), {4000, 3000}, PixelSize{4000, 3000}},
        {Tool::rotate(RotateOp::flip), {4000, 3000}, PixelSize{4000, 3000}},
        {Tool::mute(), {4000, 3000}, std::nullopt},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(Tools::outputSize(c.tool, c.source), c.expected) << c.tool.id() << " " << c.tool.label();
}

TEST(ToolModel, UprightSizeAppliesQuarterTurnOrientations)
{
    test::TempDir dir;
    for (int orientation : {1, 3, 6, 8}) {
        vips::VImage image = vips::VImage::black(40, 30).copy();
        image.set(VIPS_META_ORIENTATION, orientation);
        const auto file = dir / ("o" + std::to_string(orientation) + ".jpg");
        image.jpegsave(file.c_str());
        const auto size = Tools::uprightSize(file);
        ASSERT_TRUE(size.has_value());
        if (orientation > 4)
            EXPECT_EQ(*size, (PixelSize{30, 40})) << orientation;
        else
            EXPECT_EQ(*size, (PixelSize{40, 30})) << orientation;
        // The size the decoder itself turns the picture to.
        const vips::VImage decoded =
            vips::VImage::thumbnail(file.c_str(), 100, vips::VImage::option()->set("size", VIPS_SIZE_DOWN));
        EXPECT_EQ(*size, (PixelSize{double(decoded.width()), double(decoded.height())})) << orientation;
    }
    vips::VImage::black(40, 30).jpegsave((dir / "shot[2]").c_str()); // a name libvips would read as options
    EXPECT_EQ(Tools::uprightSize(dir / "shot[2]"), (PixelSize{40, 30}));
    test::writeFile(dir / "text.jpg", "not an image");
    EXPECT_FALSE(Tools::uprightSize(dir / "text.jpg").has_value());
    EXPECT_FALSE(Tools::uprightSize(dir / "missing.jpg").has_value());
}

} // namespace
