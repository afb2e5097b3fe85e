#include "engine/PDFTools.h"
#include "ImageFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"

#include <gtest/gtest.h>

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
