#include "engine/PDFTools.h"
#include "ImageFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"

#include <gtest/gtest.h>

#include <cctype>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

struct RotationCase {
    RotateOp op;
    std::optional<int> inherited;
    std::vector<std::optional<int>> own;
    std::vector<int> expected;
};

class PDFRotateTest : public testing::TestWithParam<RotationCase> {};

TEST_P(PDFRotateTest, SetsEveryPageFromItsEffectiveRotation)
{
    const RotationCase& c = GetParam();
    TempDir dir;
    FixturePDF fixture;
    fixture.inheritedRotate = c.inherited;
    for (const auto& rotate : c.own)
        fixture.pages.push_back(textPage("page", rotate));
    writePDF(dir / "Report.pdf", fixture);

    const fs::path out = PDFTools::rotate(dir / "Report.pdf", c.op, ConvertOptions{});

    EXPECT_EQ(out, dir / "Report (rotated).pdf");
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(pdfRotations(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, PDFRotateTest,
    testing::Values(RotationCase{RotateOp::right, std::nullopt, {0, 90, 270}, {90, 180, 0}},
                    RotationCase{RotateOp::left, std::nullopt, {0, 90, 270}, {270, 0, 180}},
                    RotationCase{RotateOp::half, std::nullopt, {0, 90, 270}, {180, 270, 90}},
                    // The page tree's rotation applies to pages without their own; a page's own value wins.
                    RotationCase{RotateOp::right, 90, {std::nullopt, 180, std::nullopt}, {180, 270, 180}},
                    RotationCase{RotateOp::left, 270, {std::nullopt, 0}, {180, 270}},
                    // Values readers normalise: negative, beyond a turn, not a quarter turn.
                    RotationCase{RotateOp::right, std::nullopt, {-90, 450, 45}, {0, 180, 90}}));

TEST(PDFRotate, NamesNeverReplaceAndTheSourceStaysUntouched)
{
    TempDir dir;
    writeTextPDF(dir / "Report.PDF", {"one"});
    const std::string original = readFile(dir / "Report.PDF");

    EXPECT_EQ(PDFTools::rotate(dir / "Report.PDF", RotateOp::right, {}), dir / "Report (rotated).pdf");
    EXPECT_EQ(PDFTools::rotate(dir / "Report.PDF", RotateOp::right, {}), dir / "Report (rotated) 2.pdf");
    EXPECT_EQ(readFile(dir / "Report.PDF"), original);

    fs::create_directory(dir / "out");
    ConvertOptions options;
    options.outputDir = dir / "out";
    EXPECT_EQ(PDFTools::rotate(dir / "Report.PDF", RotateOp::half, options), dir / "out" / "Report (rotated).pdf");
    EXPECT_EQ(pdfRotations(dir / "out" / "Report (rotated).pdf"), std::vector<int>{180});
}

// A trailer without /Size (left by tools that rebuilt a broken file's cross-reference table) is still readable,
// and every result written from it must be whole.
TEST(PDFTrailer, AFileWhoseTrailerLacksItsSizeIsRotatedMergedAndShrunk)
{
    TempDir dir;
    writeTextPDF(dir / "plain.pdf", {"one", "two"});
    std::string bytes = readFile(dir / "plain.pdf");
    const std::size_t trailer = bytes.rfind("trailer");
    ASSERT_NE(trailer, std::string::npos);
    const std::size_t size = bytes.find("/Size", trailer);
    ASSERT_NE(size, std::string::npos);
    std::size_t end = size + 5;
    while (end < bytes.size() && (bytes[end] == ' ' || std::isdigit(static_cast<unsigned char>(bytes[end]))))
        ++end;
    bytes.replace(size, end - size, std::string(end - size, ' ')); // offsets stay as they are
    writeFile(dir / "Sizeless.pdf", bytes);

    const fs::path rotated = PDFTools::rotate(dir / "Sizeless.pdf", RotateOp::right, {});
    EXPECT_EQ(pdfRotations(rotated), (std::vector<int>{90, 90}));
    const fs::path merged = Converter::mergePDFs({dir / "Sizeless.pdf", dir / "plain.pdf"}, {});
    EXPECT_EQ(pdfRotations(merged).size(), 4u);
    Compressor::shrinkPDF(dir / "Sizeless.pdf", CompressionLevel::light, dir / "shrunk.pdf");
    for (const fs::path& result : {rotated, merged, dir / "shrunk.pdf"}) {
        std::string check;
        EXPECT_TRUE(qpdfCheck(result, &check)) << result << ": " << check;
        EXPECT_NE(pdfText(result).find("two"), std::string::npos) << result;
    }
}

TEST(PDFRotate, ADanglingLinkAtTheNameIsNotWrittenThrough)
{
    TempDir dir;
    writeTextPDF(dir / "Report.pdf", {"one"});
    fs::create_symlink(dir / "elsewhere.pdf", dir / "Report (rotated).pdf");

    EXPECT_EQ(PDFTools::rotate(dir / "Report.pdf", RotateOp::right, {}), dir / "Report (rotated) 2.pdf");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.pdf"));
    EXPECT_EQ(fileNames(dir.path()),
              (std::vector<std::string>{"Report (rotated) 2.pdf", "Report (rotated).pdf", "Report.pdf"}));
}

TEST(PDFRotate, OwnerPasswordOnlyOpensAndKeepsItsText)
{
    TempDir dir;
    writeRestrictedPDF(dir / "r.pdf", "restricted");

    const fs::path out = PDFTools::rotate(dir / "r.pdf", RotateOp::left, {});

    EXPECT_EQ(pdfRotations(out), std::vector<int>{270});
    EXPECT_NE(pdfText(out).find("restricted"), std::string::npos);
}

void expectFailure(const fs::path& file, RotateOp op, const std::string& sentence)
{
    try {
        PDFTools::rotate(file, op, {});
        ADD_FAILURE() << "no error for " << file;
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.message(), sentence) << file;
    }
}

TEST(PDFRotate, FailuresGiveTheirSentenceAndWriteNothing)
{
    TempDir dir;
    writeTextPDF(dir / "plain.pdf", {"one", "two"});
    writeLockedPDF(dir / "locked.pdf");
    writeFile(dir / "random.pdf", std::string("\x8f\x01\xfe garbage \x00\x7f", 15) + std::string(4000, '\xa5'));
    writeFile(dir / "empty.pdf", "");
    writeTruncated(dir / "plain.pdf", dir / "truncated.pdf", 0.1);
    const auto before = fileNames(dir.path());

    expectFailure(dir / "plain.pdf", RotateOp::flip, "PDFs can't be flipped");
    expectFailure(dir / "locked.pdf", RotateOp::flip, "This PDF is password protected");
    expectFailure(dir / "locked.pdf", RotateOp::right, "This PDF is password protected");
    expectFailure(dir / "random.pdf", RotateOp::right, "Couldn't open this PDF");
    expectFailure(dir / "empty.pdf", RotateOp::right, "Couldn't open this PDF");
    expectFailure(dir / "truncated.pdf", RotateOp::right, "Couldn't open this PDF");
    expectFailure(dir / "missing.pdf", RotateOp::right, "Couldn't open this PDF");
    EXPECT_EQ(fileNames(dir.path()), before);
}

} // namespace
