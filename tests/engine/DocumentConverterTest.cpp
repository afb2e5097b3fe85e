// Document conversion: loading by content, the writers read back by pandoc, PDF pages checked with qpdf and
// poppler's tools, and refused targets.
#include "engine/DocumentConverter.h"
#include "DocFixture.h"
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

const char* richMarkdown = "# Heading One\n\n"
                           "Some **bold** and *italic* and ~~gone~~ and [under]{.underline} text.\n\n"
                           "- apple\n- pear\n\n"
                           "1. first\n2. second\n\n"
                           "| A | B |\n|---|---|\n| cell1 | cell2 |\n";

const char* richHtml = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
                       "<h1>Heading One</h1>"
                       "<p>Some <b>bold</b> and <i>italic</i> and <s>gone</s> and <u>under</u> text "
                       "<span style=\"font-size:20pt;color:#ff0000\">red</span>.</p>"
                       "<ul><li>apple</li><li>pear</li></ul>"
                       "<ol><li>first</li><li>second</li></ol>"
                       "<table><tr><td>A</td><td>B</td></tr><tr><td>cell1</td><td>cell2</td></tr></table>"
                       "<p>Caf\xc3\xa9 \xe2\x80\x94 fin</p>"
                       "</body></html>";

/// Checks what pandoc reads from a converted rich document: the same text and emphasis.
void expectRichContent(const std::string& markdown, bool underlineAsEmphasis = false)
{
    EXPECT_NE(markdown.find("Heading One"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("**bold**"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("*italic*"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("~~gone~~"), std::string::npos) << markdown;
    // pandoc reads OpenDocument underline as emphasis
    EXPECT_NE(markdown.find(underlineAsEmphasis ? "*under*" : "[under]{.underline}"), std::string::npos) << markdown;
    for (const char* word : {"apple", "pear", "first", "second", "cell1", "cell2"})
        EXPECT_NE(markdown.find(word), std::string::npos) << word << "\n" << markdown;
}

/// Checks what our reader takes from the rich sample written by another program: the heading and each emphasis.
void expectHeadingAndEmphasis(const QTextDocument& document)
{
    EXPECT_EQ(document.begin().text(), QStringLiteral("Heading One"));
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 1);
    const QString plain = document.toPlainText();
    const auto fontOf = [&](const char* word) { return fontAt(document, plain.indexOf(QLatin1String(word))); };
    EXPECT_TRUE(fontOf("bold").bold());
    EXPECT_TRUE(fontOf("italic").italic());
    EXPECT_TRUE(fontOf("gone").strikeOut());
    EXPECT_TRUE(fontOf("under").underline());
    EXPECT_FALSE(fontOf("Some").bold());
}

class PandocDocuments : public testing::TestWithParam<const char*> {};

TEST_P(PandocDocuments, keepHeadingsEmphasisListsAndTables)
{
    TempDir dir;
    writeFile(dir / "in.md", richMarkdown);
    const fs::path source = dir / (std::string("in.") + GetParam());
    pandocConvert(dir / "in.md", source);
    const StyledText text = DocumentConverter::load(source);
    const QTextDocument& document = qtDocument(text);

    expectHeadingAndEmphasis(document);

    int bulletItems = 0, orderedItems = 0, tables = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList())
            (list->format().style() == QTextListFormat::ListDecimal ? orderedItems : bulletItems)++;
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            ++tables;
            EXPECT_EQ(table->rows(), 2);
            EXPECT_EQ(table->columns(), 2);
            EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("cell2"));
        }
    EXPECT_EQ(bulletItems, 2);
    EXPECT_EQ(orderedItems, 2);
    EXPECT_EQ(tables, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, PandocDocuments, testing::Values("docx", "odt"));

TEST(DocumentLoad, pandocRtfKeepsHeadingsEmphasisAndTables)
{
    TempDir dir;
    writeFile(dir / "in.md", richMarkdown);
    pandocConvert(dir / "in.md", dir / "in.rtf", "-s");
    const StyledText text = DocumentConverter::load(dir / "in.rtf");
    const QTextDocument& document = qtDocument(text);
    expectHeadingAndEmphasis(document);
    const QString plain = document.toPlainText();
    int tables = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            ++tables;
            EXPECT_EQ(table->columns(), 2);
            EXPECT_EQ(table->cellAt(table->rows() - 1, 1).firstCursorPosition().block().text(),
                      QStringLiteral("cell2"));
        }
    EXPECT_EQ(tables, 1);
    for (const char* word : {"apple", "pear", "first", "second"})
        EXPECT_TRUE(plain.contains(QLatin1String(word))) << word;
}

TEST(DocumentLoad, wordBinaryGivesParagraphsAndEmphasis)
{
    TempDir dir;
    writeDoc(dir / "old.doc",
             {{"Hello "}, {"bold", true}, {" and "}, {"slanted", false, true}, {" caf\xe9\rSecond\r"}});
    const StyledText text = DocumentConverter::load(dir / "old.doc");
    const QTextDocument& document = qtDocument(text);
    EXPECT_EQ(text.plainText(), "Hello bold and slanted caf\xc3\xa9\nSecond");
    const QString plain = document.toPlainText();
    EXPECT_TRUE(fontAt(document, plain.indexOf(QStringLiteral("bold"))).bold());
    EXPECT_TRUE(fontAt(document, plain.indexOf(QStringLiteral("slanted"))).italic());
    EXPECT_FALSE(fontAt(document, plain.indexOf(QStringLiteral("Hello"))).bold());

    DocumentConverter::convert(dir / "old.doc", OutputFormat::docx, dir / "new.docx");
    const std::string markdown = pandocMarkdown(dir / "new.docx");
    EXPECT_NE(markdown.find("Hello **bold** and *slanted* caf\xc3\xa9"), std::string::npos) << markdown;
}

TEST(DocumentLoad, recognisesByContentNotByName)
{
    TempDir dir;
    writeFile(dir / "in.md", "Some **bold** text");
    pandocConvert(dir / "in.md", dir / "in.docx");
    fs::copy_file(dir / "in.docx", dir / "renamed.txt");
    writeFile(dir / "page.txt", richHtml);
    EXPECT_EQ(DocumentConverter::load(dir / "renamed.txt").plainText(), "Some bold text");
    const StyledText html = DocumentConverter::load(dir / "page.txt");
    EXPECT_EQ(qtDocument(html).begin().text(), QStringLiteral("Heading One"));
}

TEST(DocumentLoad, plainTextIsUtf8ElseLatin1)
{
    TempDir dir;
    writeFile(dir / "utf8.txt", "caf\xc3\xa9\nline two");
    writeFile(dir / "latin1.txt", "caf\xe9 cr\xe8me");
    writeFile(dir / "bom.txt", "\xef\xbb\xbfhello");
    writeFile(dir / "empty.txt", "");
    EXPECT_EQ(DocumentConverter::load(dir / "utf8.txt").plainText(), "caf\xc3\xa9\nline two");
    EXPECT_EQ(DocumentConverter::load(dir / "latin1.txt").plainText(), "caf\xc3\xa9 cr\xc3\xa8me");
    EXPECT_EQ(DocumentConverter::load(dir / "bom.txt").plainText(), "hello");
    EXPECT_EQ(DocumentConverter::load(dir / "empty.txt").plainText(), "");
}

TEST(DocumentLoad, markdownIsReadByExtension)
{
    TempDir dir;
    writeFile(dir / "notes.MD", "# Title\nbody");
    EXPECT_EQ(DocumentConverter::load(dir / "notes.MD").plainText(), "Title\nbody");
    writeFile(dir / "bad.md", "caf\xe9");
    try {
        DocumentConverter::load(dir / "bad.md");
        FAIL() << "invalid UTF-8 was read";
    } catch (const ConvertError&) {
        FAIL() << "a Markdown read failure is the system's error, not the document sentence";
    } catch (const std::exception&) {
    }
    EXPECT_THROW(DocumentConverter::load(dir / "missing.md"), fs::filesystem_error);
}

TEST(DocumentLoad, utf16MarkdownIsReadLikeUtf16Text)
{
    TempDir dir;
    const QString source = QStringLiteral("# Caf\u00e9\n**bold** \u2014 end");
    for (const bool littleEndian : {true, false}) {
        QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
        for (const QChar c : source) {
            const char16_t u = c.unicode();
            const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        const std::string data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        writeFile(dir / "notes.md", data);
        writeFile(dir / "notes.txt", data);
        SCOPED_TRACE(littleEndian ? "UTF-16LE" : "UTF-16BE");
        EXPECT_EQ(DocumentConverter::load(dir / "notes.txt").plainText(), source.toStdString());
        const StyledText markdown = DocumentConverter::load(dir / "notes.md");
        EXPECT_EQ(markdown.plainText(), "Caf\xc3\xa9\nbold \xe2\x80\x94 end");
        EXPECT_TRUE(fontAt(qtDocument(markdown), 5).bold()); // "bold"
    }
}

TEST(DocumentConvert, docxRoundTripKeepsSizeAndColour)
{
    TempDir dir;
    writeFile(dir / "in.html", richHtml);
    DocumentConverter::convert(dir / "in.html", OutputFormat::docx, dir / "out.docx");
    const StyledText back = DocumentConverter::load(dir / "out.docx");
    const QTextDocument& document = qtDocument(back);
    const int at = document.toPlainText().indexOf(QStringLiteral("red"));
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(at + 1);
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 20);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST(DocumentConvert, pandocDocxToPdfHasTheTextOnLetterPages)
{
    TempDir dir;
    writeFile(dir / "in.md", richMarkdown);
    pandocConvert(dir / "in.md", dir / "in.docx");
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    ASSERT_TRUE(pdfIsSound(dir / "out.pdf"));
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 1);
    const std::string text = pdfText(dir / "out.pdf");
    for (const char* word : {"Heading One", "bold", "italic", "apple", "cell2"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo " + shellQuote((dir / "out.pdf").string()), &info), 0);
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
}

TEST(DocumentConvert, markdownToDocxReadsBackInPandoc)
{
    TempDir dir;
    writeFile(dir / "in.md", "# Title\n\nSome **bold** and *italic* words.\n");
    DocumentConverter::convert(dir / "in.md", OutputFormat::docx, dir / "out.docx");
    const std::string markdown = pandocMarkdown(dir / "out.docx");
    EXPECT_NE(markdown.find("**bold**"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("*italic*"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("Title"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("#"), std::string::npos) << "heading marks were removed\n" << markdown;
}

struct WriterCase {
    const char* name;
    OutputFormat target;
    const char* extension;
};

class DocumentWriters : public testing::TestWithParam<WriterCase> {};

TEST_P(DocumentWriters, pandocReadsTheSameTextAndEmphasis)
{
    TempDir dir;
    writeFile(dir / "in.html", richHtml);
    const fs::path out = dir / (std::string("out.") + GetParam().extension);
    DocumentConverter::convert(dir / "in.html", GetParam().target, out);
    const std::string markdown = pandocMarkdown(out);
    expectRichContent(markdown, GetParam().target == OutputFormat::odt);
    EXPECT_TRUE(std::regex_search(markdown, std::regex("(^|\n)# .*Heading One"))) << markdown;
    EXPECT_NE(markdown.find("Caf\xc3\xa9 \xe2\x80\x94 fin"), std::string::npos) << markdown;
    if (GetParam().target == OutputFormat::rtf)
        return; // rich text keeps list markers as text
    EXPECT_TRUE(std::regex_search(markdown, std::regex("-   apple\n+-   pear"))) << markdown;
    EXPECT_TRUE(std::regex_search(markdown, std::regex("1\\.  first\n+2\\.  second"))) << markdown;
}

TEST_P(DocumentWriters, ourReaderGetsTheStructureBack)
{
    if (GetParam().target == OutputFormat::rtf)
        GTEST_SKIP() << "rich text has no list or table structure to compare";
    TempDir dir;
    writeFile(dir / "in.html", richHtml);
    const fs::path out = dir / (std::string("out.") + GetParam().extension);
    DocumentConverter::convert(dir / "in.html", GetParam().target, out);
    const StyledText back = DocumentConverter::load(out);
    const QTextDocument& document = qtDocument(back);
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 1);
    int items = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        items += block.textList() ? 1 : 0;
    EXPECT_EQ(items, 4);
    const QString plain = document.toPlainText();
    EXPECT_TRUE(fontAt(document, plain.indexOf(QStringLiteral("bold"))).bold());
    EXPECT_TRUE(fontAt(document, plain.indexOf(QStringLiteral("gone"))).strikeOut());
}

const WriterCase writerCases[] = {
    {"docx", OutputFormat::docx, "docx"},
    {"odt", OutputFormat::odt, "odt"},
    {"html", OutputFormat::html, "html"},
    {"rtf", OutputFormat::rtf, "rtf"},
};

INSTANTIATE_TEST_SUITE_P(Formats, DocumentWriters, testing::ValuesIn(writerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentConvert, txtIsUtf8PlainCharacters)
{
    TempDir dir;
    writeFile(dir / "in.html", richHtml);
    DocumentConverter::convert(dir / "in.html", OutputFormat::txt, dir / "out.txt");
    const std::string text = readFile(dir / "out.txt");
    EXPECT_EQ(text.rfind("Heading One\n", 0), 0u) << text;
    EXPECT_NE(text.find("Caf\xc3\xa9 \xe2\x80\x94 fin"), std::string::npos) << text;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().front() == '.', false) << "temporary file left behind";
}

TEST(DocumentConvert, writeFailureIsTheSystemError)
{
    TempDir dir;
    writeFile(dir / "in.txt", "hello");
    for (OutputFormat target : {OutputFormat::txt, OutputFormat::docx, OutputFormat::odt, OutputFormat::html})
        EXPECT_THROW(DocumentConverter::convert(dir / "in.txt", target, dir / "missing" / "out"), fs::filesystem_error)
            << label(target);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(DocumentConvert, refusedTargetsWriteNothing)
{
    TempDir dir;
    writeFile(dir / "in.txt", "hello");
    for (OutputFormat target : allOutputFormats) {
        if (target >= OutputFormat::pdf && target <= OutputFormat::txt)
            continue;
        try {
            DocumentConverter::convert(dir / "in.txt", target, dir / "out");
            ADD_FAILURE() << "converted to " << label(target);
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "Can't convert a document to " + label(target));
        }
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST(DocumentPdf, emptyTextGivesOneBlankPage)
{
    TempDir dir;
    writeFile(dir / "empty.txt", "");
    DocumentConverter::convert(dir / "empty.txt", OutputFormat::pdf, dir / "out.pdf");
    ASSERT_TRUE(pdfIsSound(dir / "out.pdf"));
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 1);
    std::string text = pdfText(dir / "out.pdf");
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || c == '\f'; }),
               text.end());
    EXPECT_EQ(text, "");
}

TEST(DocumentPdf, textStartsInsideTheMarginsAndFlowsOverPages)
{
    TempDir dir;
    std::string source;
    for (int i = 1; i <= 150; ++i)
        source += "Line" + std::to_string(i) + " of the text\n";
    writeFile(dir / "long.txt", source);
    DocumentConverter::convert(dir / "long.txt", OutputFormat::pdf, dir / "out.pdf");
    ASSERT_TRUE(pdfIsSound(dir / "out.pdf"));
    const int pages = pdfPageCount(dir / "out.pdf");
    EXPECT_GE(pages, 2);
    const std::string text = pdfText(dir / "out.pdf");
    EXPECT_LT(text.find("Line1 "), text.find("Line150 "));
    // Every word lies in the text area (54 … 558 × 54 … 738 points).
    const std::string boxes = pdfText(dir / "out.pdf", "-bbox");
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re");
    int words = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        ++words;
        EXPECT_GE(std::stod((*it)[1]), 53.5);
        EXPECT_GE(std::stod((*it)[2]), 53.5);
        EXPECT_LE(std::stod((*it)[3]), 558.5);
        EXPECT_LE(std::stod((*it)[4]), 738.5);
    }
    EXPECT_EQ(words, 150 * 4);
}

TEST(DocumentPdf, stopsAt5001Pages)
{
    // One paragraph per page: a font too large for two lines on a page.
    TempDir dir;
    std::string html = "<html><body style=\"font-size:400px\">";
    for (int i = 0; i < 5003; ++i)
        html += "<p>x</p>";
    html += "</body></html>";
    writeFile(dir / "big.html", html);
    DocumentConverter::convert(dir / "big.html", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 5001);
}

TEST(DocumentPdf, unwritablePlaceIsFailedToCreatePdf)
{
    TempDir dir;
    writeFile(dir / "in.txt", "hello");
    try {
        DocumentConverter::convert(dir / "in.txt", OutputFormat::pdf, dir / "missing" / "out.pdf");
        FAIL() << "wrote into a missing folder";
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Failed to create PDF");
    }
}

} // namespace
} // namespace morphlane
