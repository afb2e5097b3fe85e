// Small hostile documents: the ones past a bound are refused with the document sentence and write nothing;
// the others come out whole. (Their times are measured by `morphlane_bench document`, not here.)
#include "DocumentTestSupport.h"
#include "HostileDocuments.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"

#include <QFont>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::vector<HostileDocument> refusedDocuments()
{
    std::vector<HostileDocument> refused;
    for (const HostileDocument& document : hostileDocuments())
        if (document.refused)
            refused.push_back(document);
    return refused;
}

class HostileDocuments : public testing::TestWithParam<HostileDocument> {};

TEST_P(HostileDocuments, areRefusedAndWriteNothing)
{
    TempDir dir;
    const fs::path file = dir / GetParam().name;
    GetParam().write(file);
    const fs::path out = dir / "out.pdf";
    try {
        DocumentConverter::convert(file, OutputFormat::pdf, out);
        ADD_FAILURE() << GetParam().name << " was read";
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Couldn't read this document");
    }
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(PastALimit, HostileDocuments, testing::ValuesIn(refusedDocuments()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(HostileDocument, tablesNestedUpToTheLimitAreRead)
{
    TempDir dir;
    writeNestedTables(dir / "six.docx", 6);
    const std::string text = DocumentConverter::load(dir / "six.docx").plainText();
    EXPECT_NE(text.find("deep"), std::string::npos) << text;
    DocumentConverter::convert(dir / "six.docx", OutputFormat::pdf, dir / "six.pdf");
    EXPECT_EQ(pdfPageCount(dir / "six.pdf"), 1);
    writeNestedTables(dir / "seven.docx", 7);
    EXPECT_THROW(DocumentConverter::load(dir / "seven.docx"), ConvertError);
}

TEST(HostileDocument, oneParagraphOfManyRunsKeepsEveryRun)
{
    // Runs of two characters, the first marked: bold in the rich text, italic in the Markdown.
    const struct {
        const char* name;
        std::string text;
        bool (QFont::*marked)() const;
    } cases[] = {{"runs.rtf", repeated("ab", 8000), &QFont::bold},
                 {"inline.md", repeated("a ", 22500), &QFont::italic}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostileDocument(c.name).write(dir / c.name);
        const StyledText text = DocumentConverter::load(dir / c.name);
        EXPECT_EQ(text.plainText(), c.text);
        const QTextDocument& document = qtDocument(text);
        for (const int position : {0, 2, static_cast<int>(c.text.size()) - 2}) {
            EXPECT_TRUE((fontAt(document, position).*c.marked)()) << position;
            EXPECT_FALSE((fontAt(document, position + 1).*c.marked)()) << position + 1;
        }
        const fs::path out = dir / (std::string(c.name) + ".pdf");
        DocumentConverter::convert(dir / c.name, OutputFormat::pdf, out);
        EXPECT_GE(pdfPageCount(out), 1);
    }
}

TEST(HostileDocument, unmatchedLinkBracketsStayAsWritten)
{
    TempDir dir;
    for (const char* name : {"brackets.md", "brackets-400k.md"}) {
        hostileDocument(name).write(dir / name);
        EXPECT_EQ(DocumentConverter::load(dir / name).plainText(), readFile(dir / name)) << name;
    }
}

TEST(HostileDocument, headingsUpToTheParagraphLimitAreHeadings)
{
    // The 1.8 MB of headings pass the paragraph limit (refused above); fewer are read in one linear pass.
    TempDir dir;
    writeFile(dir / "headings.md", repeated("# h\n", 90000));
    const StyledText text = DocumentConverter::load(dir / "headings.md");
    EXPECT_EQ(text.plainText(), repeated("h\n", 90000));
    const QTextDocument& document = qtDocument(text);
    for (int position : {0, 2, 179998}) {
        EXPECT_TRUE(fontAt(document, position).bold()) << position;
        EXPECT_EQ(fontAt(document, position).pixelSize(), 26) << position;
    }
}

} // namespace
} // namespace morphlane
