#include "quick/QuickChoice.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace morphlane;

namespace {

// Identifiers are stored as favourites, so they must never drift.
TEST(QuickChoice, IdentifiersAndLabels)
{
    struct Row {
        QuickChoice choice;
        const char* id;
        const char* label;
    };
    const Row rows[] = {
        {QuickChoice::format(OutputFormat::jpeg), "jpeg", "JPG"},
        {QuickChoice::format(OutputFormat::opus), "opus", "Opus"},
        {QuickChoice::combinedPDF(), "combinedPDF", "1 PDF"},
        {QuickChoice::mergePDF(), "mergePDF", "1 PDF"},
        {QuickChoice::shrink(), "shrink", "Shrink"},
        {QuickChoice::group(ToolGroup::crop), "group.crop", "Crop"},
        {QuickChoice::group(ToolGroup::resize), "group.resize", "Resize"},
        {QuickChoice::group(ToolGroup::rotate), "group.rotate", "Rotate"},
        {QuickChoice::tool(Tool::crop(CropAspect::wide)), "crop.16x9", "16:9"},
        {QuickChoice::tool(Tool::resize(ResizeTarget::uhd)), "resize.3840px", "4K"},
        {QuickChoice::tool(Tool::rotate(RotateOp::half)), "rotate.rotated", "180\u00B0"},
        {QuickChoice::tool(Tool::mute()), "mute", "Mute"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.choice.id(), row.id);
        EXPECT_EQ(row.choice.label(), row.label);
    }
}

TEST(QuickChoice, ColoursFollowTheirFamily)
{
    EXPECT_EQ(QuickChoice::combinedPDF().color(), color(OutputFormat::pdf));
    EXPECT_EQ(QuickChoice::tool(Tool::crop(CropAspect::tall)).color(), QuickChoice::group(ToolGroup::crop).color());
    EXPECT_EQ(QuickChoice::tool(Tool::rotate(RotateOp::flip)).color(), QuickChoice::group(ToolGroup::rotate).color());
    EXPECT_EQ(QuickChoice::tool(Tool::mute()).color(), (Rgb{1.0, 0.42, 0.4}));
    EXPECT_EQ(QuickChoice::shrink().color(), (Rgb{0.3, 0.86, 0.7}));
}

// The three turns share an identifier but stay different choices.
TEST(QuickChoice, EqualityGoesByCaseAndPayload)
{
    const QuickChoice left = QuickChoice::tool(Tool::rotate(RotateOp::left));
    const QuickChoice right = QuickChoice::tool(Tool::rotate(RotateOp::right));
    EXPECT_EQ(left.id(), right.id());
    EXPECT_NE(left, right);
    EXPECT_NE(QuickChoice::combinedPDF(), QuickChoice::mergePDF());
    const std::unordered_set<QuickChoice> set = {
        left, right, QuickChoice::combinedPDF(), QuickChoice::mergePDF(), QuickChoice::format(OutputFormat::png), left};
    EXPECT_EQ(set.size(), 5u);
}

} // namespace
