#include "engine/Capabilities.h"

#include <gtest/gtest.h>

using namespace morphlane;
using F = OutputFormat;

namespace {

// Runs a test body once with ffmpeg "found" and restores the real lookup afterwards.
class CapabilitiesTest : public testing::Test {
protected:
    void TearDown() override { Capabilities::clearFFmpegOverrideForTesting(); }
    static void withFFmpeg(bool found)
    {
        Capabilities::overrideFFmpegForTesting(found ? std::optional<std::filesystem::path>("/usr/bin/ffmpeg")
                                                     : std::nullopt);
    }
};

struct OfferCase {
    FileKind kind;
    const char* ext;
    std::vector<F> withFFmpeg;
    std::vector<F> withoutFFmpeg;
};

TEST_F(CapabilitiesTest, OffersByKindExtensionAndFFmpeg)
{
    const std::vector<OfferCase> cases = {
        {FileKind::image, "png", {F::jpeg, F::pdf}, {F::jpeg, F::pdf}},
        {FileKind::image, "jpeg", {F::png, F::pdf}, {F::png, F::pdf}},
        {FileKind::image, "jpe", {F::png, F::pdf}, {F::png, F::pdf}},
        {FileKind::image, "heic", {F::jpeg, F::png, F::pdf}, {F::jpeg, F::png, F::pdf}},
        {FileKind::pdf, "pdf", {F::jpeg, F::png}, {F::jpeg, F::png}},
        {FileKind::document, "docx", {F::pdf}, {F::pdf}},
        {FileKind::document, "md", {F::pdf, F::docx}, {F::pdf, F::docx}},
        {FileKind::document, "rtf", {F::pdf, F::docx}, {F::pdf, F::docx}},
        {FileKind::audio, "mp3", {F::m4a, F::wav}, {F::m4a, F::wav}},
        {FileKind::audio, "wav", {F::mp3, F::m4a}, {F::m4a}},
        {FileKind::audio, "ogg", {F::mp3, F::m4a, F::wav}, {}},
        {FileKind::video, "mov", {F::mp4, F::gif, F::mp3}, {F::mp4, F::m4a}},
        {FileKind::video, "mp4", {F::mov, F::gif, F::mp3}, {F::mov, F::m4a}},
        {FileKind::video, "mkv", {F::mp4, F::mov, F::gif, F::mp3}, {}},
        {FileKind::unsupported, "zip", {}, {}},
    };
    for (const OfferCase& c : cases) {
        withFFmpeg(true);
        EXPECT_EQ(Capabilities::targets(c.kind, c.ext), c.withFFmpeg) << c.ext << " with ffmpeg";
        withFFmpeg(false);
        EXPECT_EQ(Capabilities::targets(c.kind, c.ext), c.withoutFFmpeg) << c.ext << " without ffmpeg";
    }
}

TEST_F(CapabilitiesTest, DefaultTargets)
{
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::pdf, {F::jpeg, F::png}), F::png);
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::image, {F::png, F::pdf}), F::png);
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::image, {F::pdf}), F::pdf);
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::video, {F::mp4, F::m4a}), F::mp4);
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::video, {F::mov, F::gif, F::mp3}), F::mov);
    EXPECT_EQ(Capabilities::defaultTarget(FileKind::audio, {F::m4a, F::wav}), F::m4a);
    EXPECT_FALSE(Capabilities::defaultTarget(FileKind::image, {}).has_value());
}

TEST_F(CapabilitiesTest, NeedsFFmpeg)
{
    EXPECT_FALSE(Capabilities::needsFFmpeg(FileKind::image, "png", F::gif));
    EXPECT_FALSE(Capabilities::needsFFmpeg(FileKind::pdf, "pdf", F::mp3));
    EXPECT_FALSE(Capabilities::needsFFmpeg(FileKind::document, "docx", F::pdf));
    EXPECT_TRUE(Capabilities::needsFFmpeg(FileKind::video, "mkv", F::mp4));
    EXPECT_FALSE(Capabilities::needsFFmpeg(FileKind::video, "mov", F::mp4));
    EXPECT_TRUE(Capabilities::needsFFmpeg(FileKind::video, "mov", F::gif));
    EXPECT_TRUE(Capabilities::needsFFmpeg(FileKind::audio, "wav", F::mp3));
    EXPECT_FALSE(Capabilities::needsFFmpeg(FileKind::audio, "wav", F::m4a));
    EXPECT_TRUE(Capabilities::needsFFmpeg(FileKind::audio, "ogg", F::wav));
}

TEST_F(CapabilitiesTest, FFmpegSeamAndRealLookup)
{
    withFFmpeg(false);
    EXPECT_FALSE(Capabilities::ffmpeg().has_value());
    withFFmpeg(true);
    EXPECT_EQ(Capabilities::ffmpeg(), std::filesystem::path("/usr/bin/ffmpeg"));
    Capabilities::clearFFmpegOverrideForTesting();
    // The project installs Debian's ffmpeg, so the real lookup finds it.
    EXPECT_TRUE(Capabilities::ffmpeg().has_value());
}

TEST_F(CapabilitiesTest, WritableImageTypesFollowTheSaversPresent)
{
    const auto& types = Capabilities::writableImageTypes();
    for (const char* mime :
         {"image/png", "image/jpeg", "image/heic", "image/tiff", "image/gif", "image/webp", "image/bmp"})
        EXPECT_TRUE(types.contains(mime)) << mime;
}

} // namespace
