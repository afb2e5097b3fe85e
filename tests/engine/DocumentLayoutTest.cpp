// Documents laid out into PDF pages: paragraph spacing, line height and theme fonts read from DOCX, measured
// where the words land on the page; and conversions on worker threads, several at once, while the GUI thread
// keeps turning.
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "document/ZipPackage.h"
#include "engine/DocumentConverter.h"
#include "engine/MainThread.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

const char* wordNamespace = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

/// A DOCX of the given paragraphs (each "<w:pPr>…</w:pPr>" or nothing, then runs), styles part and theme part.
void writeDocx(const fs::path& file, const std::vector<std::string>& paragraphs, const std::string& styles = {},
               const std::string& theme = {})
{
    std::string body;
    for (const std::string& paragraph : paragraphs)
        body += "<w:p>" + paragraph + "</w:p>";
    const auto bytes = [](const std::string& text) { return QByteArray::fromStdString(text); };
    std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("[Content_Types].xml"),
         bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")},
        {QStringLiteral("word/document.xml"),
         bytes("<w:document " + std::string(wordNamespace) + "><w:body>" + body + "</w:body></w:document>")},
        {QStringLiteral("word/styles.xml"),
         bytes("<w:styles " + std::string(wordNamespace) + ">" + styles + "</w:styles>")},
    };
    if (!theme.empty()) {
        entries.emplace_back(
            QStringLiteral("word/_rels/document.xml.rels"),
            bytes("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/styles\" Target=\"styles.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/theme\" Target=\"theme/theme1.xml\"/></Relationships>"));
        entries.emplace_back(QStringLiteral("word/theme/theme1.xml"), bytes(theme));
    }
    const QByteArray package = ZipPackage::write(entries, {}, 1);
    writeFile(file, package.toStdString());
}

std::string run(const std::string& text, const std::string& properties = {})
{
    return "<w:r>" + properties + "<w:t>" + text + "</w:t></w:r>";
}

struct WordBox {
    double left, top, width;
};

/// Where every word on the first page of `pdf` lies, by word (the first of equal words).
std::map<std::string, WordBox> wordBoxes(const fs::path& pdf)
{
    const std::string boxes = pdfText(pdf, "-bbox -f 1 -l 1");
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::map<std::string, WordBox> found;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        const double left = std::stod((*it)[1]);
        found.emplace((*it)[4], WordBox{left, std::stod((*it)[2]), std::stod((*it)[3]) - left});
    }
    return found;
}

/// The top of every word on the first page of `pdf`, by word (the first of equal words).
std::map<std::string, double> wordTops(const fs::path& pdf)
{
    std::map<std::string, double> tops;
    for (const auto& [word, box] : wordBoxes(pdf))
        tops.emplace(word, box.top);
    return tops;
}

/// How far below "First" the word "Second" starts once `paragraphs` are converted to PDF.
double distanceToSecond(const std::vector<std::string>& paragraphs, const std::string& styles = {})
{
    TempDir dir;
    writeDocx(dir / "in.docx", paragraphs, styles);
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    auto tops = wordTops(dir / "out.pdf");
    EXPECT_TRUE(tops.count("First") && tops.count("Second")) << pdfText(dir / "out.pdf");
    return tops["Second"] - tops["First"];
}

struct SpacingCase {
    const char* name;
    std::string styles;
    std::string firstProperties;
    std::string secondProperties;
    double extra; // points beyond the plain line distance
};

class ParagraphSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(ParagraphSpacing, leavesTheGapTheDocumentAsksFor)
{
    const std::string size = "<w:rPr><w:sz w:val=\"24\"/></w:rPr>";
    const double plain = distanceToSecond({run("First", size), run("Second", size)});
    ASSERT_GT(plain, 10);
    const double spaced = distanceToSecond(
        {GetParam().firstProperties + run("First", size), GetParam().secondProperties + run("Second", size)},
        GetParam().styles);
    EXPECT_NEAR(spaced - plain, GetParam().extra, 0.6);
}

const std::string bodyStyle = "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body Text\"/>"
                              "<w:pPr><w:spacing w:before=\"0\" w:after=\"300\"/></w:pPr></w:style>"
                              "<w:style w:type=\"paragraph\" w:styleId=\"Loose\"><w:name w:val=\"Loose\"/>"
                              "<w:basedOn w:val=\"Body\"/></w:style>";

const SpacingCase spacingCases[] = {
    {"spaceAfter", "", "<w:pPr><w:spacing w:after=\"480\"/></w:pPr>", "", 24},
    {"spaceBefore", "", "", "<w:pPr><w:spacing w:before=\"360\"/></w:pPr>", 18},
    // Space below one paragraph and above the next overlap, the larger one counts.
    {"largerOfAfterAndBefore", "", "<w:pPr><w:spacing w:after=\"240\"/></w:pPr>",
     "<w:pPr><w:spacing w:before=\"400\"/></w:pPr>", 20},
    {"documentDefault",
     "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\"/></w:pPr></w:pPrDefault>"
     "</w:docDefaults>",
     "", "", 10},
    {"fromTheStyleItIsBasedOn", bodyStyle, "<w:pPr><w:pStyle w:val=\"Loose\"/></w:pPr>", "", 15},
    {"directOverridesStyle", bodyStyle, "<w:pPr><w:pStyle w:val=\"Loose\"/><w:spacing w:after=\"0\"/></w:pPr>", "", 0},
    {"negativeIsNone", "", "<w:pPr><w:spacing w:after=\"-400\"/></w:pPr>", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Docx, ParagraphSpacing, testing::ValuesIn(spacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
    const char* name;
    std::string spacing;
    double factor; // of the single line distance, or 0
    double points; // the line distance itself, when factor is 0
};

class LineSpacing : public testing::TestWithParam<LineCase> {};

TEST_P(LineSpacing, setsTheDistanceBetweenLinesOfAParagraph)
{
    const std::string lines = run("First") + "<w:r><w:br/></w:r>" + run("Second");
    const double single = distanceToSecond({lines});
    const double spaced = distanceToSecond({"<w:pPr>" + GetParam().spacing + "</w:pPr>" + lines});
    const double expected = GetParam().factor > 0 ? single * GetParam().factor : GetParam().points;
    EXPECT_NEAR(spaced, expected, 0.6) << "single " << single;
}

const LineCase lineCases[] = {
    {"double", "<w:spacing w:line=\"480\" w:lineRule=\"auto\"/>", 2, 0},
    {"oneAndAHalfByDefaultRule", "<w:spacing w:line=\"360\"/>", 1.5, 0},
    {"exact", "<w:spacing w:line=\"720\" w:lineRule=\"exact\"/>", 0, 36},
    {"atLeastAboveTheFont", "<w:spacing w:line=\"600\" w:lineRule=\"atLeast\"/>", 0, 30},
    {"atLeastBelowTheFont", "<w:spacing w:line=\"20\" w:lineRule=\"atLeast\"/>", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Docx, LineSpacing, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextSizeCase {
    const char* name;
    std::string styles;
    std::string paragraphProperties;
    double points; // the size the text is set at
};

class DocxTextSize : public testing::TestWithParam<TextSizeCase> {};

TEST_P(DocxTextSize, comesFromDefaultsAndTheDefaultParagraphStyle)
{
    // The width of a word grows with the size of its font: measured against the same word set at 20 points.
    const auto widthOf = [](const std::vector<std::string>& paragraphs, const std::string& styles) {
        TempDir dir;
        writeDocx(dir / "in.docx", paragraphs, styles);
        DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
        const auto boxes = wordBoxes(dir / "out.pdf");
        EXPECT_TRUE(boxes.count("Measurements")) << pdfText(dir / "out.pdf");
        return boxes.count("Measurements") ? boxes.at("Measurements").width : 0.0;
    };
    const double reference = widthOf({run("Measurements", "<w:rPr><w:sz w:val=\"40\"/></w:rPr>")}, {});
    ASSERT_GT(reference, 50);
    const double width = widthOf({GetParam().paragraphProperties + run("Measurements")}, GetParam().styles);
    EXPECT_NEAR(width / reference * 20, GetParam().points, 0.1);
}

const std::string normalAt14 = "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                               "<w:name w:val=\"Normal\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"Small\"><w:name w:val=\"Small\"/>"
                               "<w:rPr><w:sz w:val=\"16\"/></w:rPr></w:style>";

const TextSizeCase textSizeCases[] = {
    // Nothing gives a size: the format leaves it to the reader, and a new word processor document has 11 points.
    {"noneGiven", "", "", 11},
    {"defaultsWithoutASize",
     "<w:docDefaults><w:rPrDefault><w:rPr><w:color w:val=\"C00000\"/></w:rPr></w:rPrDefault></w:docDefaults>", "", 11},
    {"fromTheDocumentDefaults",
     "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>", "", 12},
    // A paragraph that names no style has the default paragraph style; one that names another has that one.
    {"fromTheDefaultParagraphStyle", normalAt14, "", 14},
    {"fromTheNamedStyle", normalAt14, "<w:pPr><w:pStyle w:val=\"Small\"/></w:pPr>", 8},
};

INSTANTIATE_TEST_SUITE_P(Docx, DocxTextSize, testing::ValuesIn(textSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RtfPageCase {
    const char* name;
    std::string controls;
    double left, top; // where the first word starts
};

class RtfPage : public testing::TestWithParam<RtfPageCase> {};

TEST_P(RtfPage, marginsAreTheDocumentsOrRtfsOwnDefaults)
{
    TempDir dir;
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi" + GetParam().controls + " Opening words\\par}");
    DocumentConverter::convert(dir / "in.rtf", OutputFormat::pdf, dir / "out.pdf");
    const auto boxes = wordBoxes(dir / "out.pdf");
    ASSERT_TRUE(boxes.count("Opening")) << pdfText(dir / "out.pdf");
    EXPECT_NEAR(boxes.at("Opening").left, GetParam().left, 0.5);
    EXPECT_NEAR(boxes.at("Opening").top, GetParam().top, 1);
    EXPECT_NE(pdfText(dir / "out.pdf", "-layout").find("Opening words"), std::string::npos);
}

const RtfPageCase rtfPageCases[] = {
    // RTF's defaults: 1800 twips left and right, 1440 at the top and bottom.
    {"noneGiven", "", 90, 72},
    {"documentMargins", "\\margl720\\margr720\\margt360\\margb360", 36, 18},
    {"onlyTheLeftOne", "\\margl2880", 144, 72},
    {"sectionMargins", "\\sectd\\marglsxn1440\\margtsxn1080", 72, 54},
};

INSTANTIATE_TEST_SUITE_P(Rtf, RtfPage, testing::ValuesIn(rtfPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

/// How far below "First" the word "Second" starts in the PDF of `document`.
double distanceInPdf(const fs::path& document)
{
    const fs::path pdf = document.parent_path() / "out.pdf";
    DocumentConverter::convert(document, OutputFormat::pdf, pdf);
    auto tops = wordTops(pdf);
    EXPECT_TRUE(tops.count("First") && tops.count("Second")) << pdfText(pdf);
    return tops["Second"] - tops["First"];
}

struct RtfSpacingCase {
    const char* name;
    std::string text; // between the font table and the end
    double distance;  // from the top of "First" to the top of "Second"
};

class RtfSpacing : public testing::TestWithParam<RtfSpacingCase> {};

TEST_P(RtfSpacing, linesAndParagraphsAreAsFarApartAsTheFontAndDocumentSay)
{
    TempDir dir;
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}{\\f1\\froman Nimbus Roman;}}\\f0 " +
                                  GetParam().text + "}");
    EXPECT_NEAR(distanceInPdf(dir / "in.rtf"), GetParam().distance, 0.15);
}

// DejaVu Sans's lines are 1.164 times its size apart (its horizontal header's ascent, descent and gap), not
// rounded to whole points.
const RtfSpacingCase rtfSpacingCases[] = {
    {"elevenPoints", "\\fs22 First\\line Second\\par", 12.80},
    {"twelvePoints", "\\fs24 First\\line Second\\par", 13.97},
    // Nimbus Roman's line gap makes 1.2 times its size (its Windows metrics, 1.33 times, are what the text system
    // would use).
    {"fontWithALineGap", "\\f1\\fs24 First\\line Second\\par", 14.40},
    {"oneAndAHalfLines", "\\fs22\\sl360\\slmult1 First\\line Second\\par", 19.21},
    {"exactly", "\\fs22\\sl-400\\slmult0 First\\line Second\\par", 20},
    {"atLeastMoreThanTheFont", "\\fs22\\sl400\\slmult0 First\\line Second\\par", 20},
    {"atLeastLessThanTheFont", "\\fs22\\sl100\\slmult0 First\\line Second\\par", 12.80},
    // Space after one paragraph and before the next: the larger of the two.
    {"spaceAfter", "\\fs22\\sa200 First\\par Second\\par", 22.80},
    {"spaceBefore", "\\fs22 First\\par\\sb300 Second\\par", 27.80},
    {"spacingEndsWithThePard", "\\fs22\\sa200\\sl-400 Alpha\\par\\pard First\\line Second\\par", 12.80},
};

INSTANTIATE_TEST_SUITE_P(Rtf, RtfSpacing, testing::ValuesIn(rtfSpacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OdtSpacingCase {
    const char* name;
    QByteArray styles;
    QByteArray firstStyle, secondStyle;
    double gap;         // beyond the line distance
    bool noted = false; // the first paragraph holds a footnote (its text goes to the page's foot)
};

class OdtSpacing : public testing::TestWithParam<OdtSpacingCase> {};

TEST_P(OdtSpacing, spaceBelowAndAboveAddUp)
{
    const QByteArray font = "<style:default-style style:family=\"paragraph\"><style:text-properties "
                            "fo:font-family=\"DejaVu Sans\" fo:font-size=\"11pt\"/></style:default-style>";
    const auto paragraph = [](const QByteArray& style, const char* text) {
        return "<text:p text:style-name=\"" + style + "\">" + text + "</text:p>";
    };
    TempDir dir;
    writeOdt(dir / "in.odt", {},
             paragraph(GetParam().firstStyle,
                       GetParam().noted ? "First <text:note text:note-class=\"footnote\"><text:note-citation>1"
                                          "</text:note-citation><text:note-body><text:p text:style-name=\"Tight\">"
                                          "Noted.</text:p></text:note-body></text:note>"
                                        : "First") +
                 paragraph(GetParam().secondStyle, "Second"),
             "<office:styles>" + font + GetParam().styles + "</office:styles>");
    EXPECT_NEAR(distanceInPdf(dir / "in.odt") - 12.80, GetParam().gap, 0.15);
}

const QByteArray spacedStyles =
    "<style:style style:name=\"Below\" style:family=\"paragraph\"><style:paragraph-properties "
    "fo:margin-top=\"0in\" fo:margin-bottom=\"10pt\"/></style:style>"
    "<style:style style:name=\"Above\" style:family=\"paragraph\"><style:paragraph-properties "
    "fo:margin-top=\"0.25cm\" fo:margin-bottom=\"0pt\"/></style:style>"
    "<style:style style:name=\"BelowToo\" style:family=\"paragraph\" style:parent-style-name=\"Below\"/>"
    "<style:style style:name=\"Tight\" style:family=\"paragraph\"><style:paragraph-properties "
    "fo:margin-top=\"4pt\" fo:margin-bottom=\"4pt\" style:contextual-spacing=\"true\"/></style:style>";

const OdtSpacingCase odtSpacingCases[] = {
    {"belowThenAbove", spacedStyles, "Below", "Above", 10 + 0.25 * 72 / 2.54},
    {"fromTheParentStyle", spacedStyles, "BelowToo", "Above", 10 + 0.25 * 72 / 2.54},
    {"noneBetweenParagraphsOfAContextualStyle", spacedStyles, "Tight", "Tight", 0},
    {"contextualOnlyWithinTheStyle", spacedStyles, "Tight", "Above", 4 + 0.25 * 72 / 2.54},
    {"noStyle", spacedStyles, "Missing", "Missing", 0},
    // a note's own paragraphs come between the two while they are read
    {"belowThenAboveAfterANote", spacedStyles, "Below", "Above", 10 + 0.25 * 72 / 2.54, true},
    {"contextualAfterANote", spacedStyles, "Tight", "Tight", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Odt, OdtSpacing, testing::ValuesIn(odtSpacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OdtColumnsCase {
    const char* name;
    QByteArray firstColumn, secondColumn; // table-column-properties attributes
    double secondStart;                   // share of the text width left of the second column
};

class OdtTableColumns : public testing::TestWithParam<OdtColumnsCase> {};

TEST_P(OdtTableColumns, spanTheTextWidthInTheirShares)
{
    const auto column = [](const char* name, const QByteArray& properties) {
        return "<style:style style:name=\"" + QByteArray(name) + "\" style:family=\"table-column\">" +
               (properties.isEmpty() ? QByteArray() : "<style:table-column-properties " + properties + "/>") +
               "</style:style>";
    };
    const QByteArray table = "<table:table><table:table-column table:style-name=\"A\"/><table:table-columns>"
                             "<table:table-column table:style-name=\"B\"/></table:table-columns><table:table-row>"
                             "<table:table-cell><text:p>Left</text:p></table:table-cell><table:table-cell>"
                             "<text:p>Right</text:p></table:table-cell></table:table-row></table:table>";
    TempDir dir;
    writeOdt(dir / "in.odt", column("A", GetParam().firstColumn) + column("B", GetParam().secondColumn), table);
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    const auto boxes = wordBoxes(dir / "out.pdf");
    ASSERT_TRUE(boxes.count("Left") && boxes.count("Right")) << pdfText(dir / "out.pdf");
    // The page's text area: 504 points from 54; each word a cell's padding and border inside its column.
    const double left = boxes.at("Left").left;
    EXPECT_NEAR(left, 54, 6);
    EXPECT_NEAR(boxes.at("Right").left - left, 504 * GetParam().secondStart, 3);
}

const OdtColumnsCase odtColumnsCases[] = {
    {"noWidths", "", "", 0.5},
    {"relativeWidths", "style:rel-column-width=\"1000*\"", "style:rel-column-width=\"3000*\"", 0.25},
    {"lengths", "style:column-width=\"3cm\"", "style:column-width=\"1cm\"", 0.75},
    {"oneWithoutAWidth", "style:column-width=\"3cm\"", "", 0.5},
};

INSTANTIATE_TEST_SUITE_P(Odt, OdtTableColumns, testing::ValuesIn(odtColumnsCases),
                         [](const auto& info) { return std::string(info.param.name); });

/// The top of `word` (of the highest word when empty) on page `page` (from 1) of `pdf`, or -1.
double topOnPage(const fs::path& pdf, int page, const std::string& word)
{
    const std::string boxes = pdfText(pdf, "-bbox -f " + std::to_string(page) + " -l " + std::to_string(page));
    const std::regex box(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    double highest = -1;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), box); it != std::sregex_iterator(); ++it) {
        const double top = std::stod((*it)[1]);
        if ((*it)[2] == word)
            return top;
        if (word.empty() && (highest < 0 || top < highest))
            highest = top;
    }
    return highest;
}

struct OdtPageTopCase {
    const char* name;
    QByteArray pageStyles; // in the page layout, after its properties
    QByteArray master;     // the master page's header and footer
    int rows;              // one-line paragraphs "RowN" of the style "Plain", after the spaced ones
    int rowsOnFirstPage;
    double firstTop;         // where the first paragraph's words begin
    bool noted = false;      // the first paragraph holds a footnote: the pages are cut around the notes' room
    int spaceBelow = 6;      // below each spaced paragraph, in points
    bool breakAfter = false; // the page break after the second paragraph rather than before the third
    // Where the master page gives the first or left pages a header or footer of their own: the rows on the second
    // page, and where the text of the later pages begins.
    int rowsOnSecondPage = 0;
    double laterTop = 0;
};

class OdtPageTop : public testing::TestWithParam<OdtPageTopCase> {};

TEST_P(OdtPageTop, headerFooterAndSpaceAboveAsTheFormatsWordProcessorSetsThem)
{
    // Letter pages with 1-inch margins, DejaVu Sans at 12 points: lines about 14 points apart, 46 to a page
    // without header or footer. The figures are LibreOffice's for the same documents.
    const QByteArray styles =
        "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
        "fo:font-family=\"DejaVu Sans\" fo:font-size=\"12pt\"/></style:default-style>"
        "<style:style style:name=\"Spaced\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-top=\"36pt\" fo:margin-bottom=\"" +
        QByteArray::number(GetParam().spaceBelow) +
        "pt\"/></style:style>"
        "<style:style style:name=\"Plain\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/></style:style></office:styles>"
        "<office:automatic-styles><style:page-layout style:name=\"Page\"><style:page-layout-properties "
        "fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" fo:margin-bottom=\"1in\" "
        "fo:margin-left=\"1in\" fo:margin-right=\"1in\"/>" +
        GetParam().pageStyles +
        "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
        "style:name=\"Standard\" style:page-layout-name=\"Page\">" +
        GetParam().master + "</style:master-page></office:master-styles>";
    const QByteArray breakStyles = "<style:style style:name=\"Break\" style:family=\"paragraph\" "
                                   "style:parent-style-name=\"Spaced\"><style:paragraph-properties "
                                   "fo:break-before=\"page\"/></style:style><style:style style:name=\"BreakAfter\" "
                                   "style:family=\"paragraph\" style:parent-style-name=\"Spaced\">"
                                   "<style:paragraph-properties fo:break-after=\"page\"/></style:style>";
    const QByteArray note = GetParam().noted ? "<text:note text:note-class=\"footnote\"><text:note-citation>1"
                                               "</text:note-citation><text:note-body><text:p text:style-name=\"Plain\">"
                                               "Noted.</text:p></text:note-body></text:note>"
                                             : "";
    QByteArray text;
    if (GetParam().rows == 0) // spaced paragraphs, the third after a page break
        text = "<text:p text:style-name=\"Spaced\">First" + note + " spaced</text:p><text:p text:style-name=\"" +
               (GetParam().breakAfter ? "BreakAfter\">Second spaced</text:p><text:p text:style-name=\"Spaced\">"
                                      : "Spaced\">Second spaced</text:p><text:p text:style-name=\"Break\">") +
               "Third spaced</text:p>";
    const char* names[] = {"alpha", "bravo",  "charlie", "delta", "echo", "foxtrot",  "golf",  "hotel",
                           "india", "juliet", "kilo",    "lima",  "mike", "november", "oscar", "papa"};
    for (int row = 0; row < -GetParam().rows; ++row) { // spaced paragraphs of two lines
        text += "<text:p text:style-name=\"Spaced\">P" + QByteArray::number(row) + (row == 0 ? note : "");
        for (int word = 0; word < 12; ++word)
            text += QByteArray(" ") + names[(row * 7 + word) % 16] + QByteArray::number(row);
        text += "</text:p>";
    }
    for (int row = 0; row < GetParam().rows; ++row)
        text += "<text:p text:style-name=\"Plain\">Row" + QByteArray::number(row) + (row == 0 ? note : "") +
                " of the body</text:p>";
    TempDir dir;
    writeOdt(dir / "in.odt", breakStyles, text, styles);
    const fs::path pdf = dir / "out.pdf";
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, pdf);
    if (GetParam().rows == 0) {
        EXPECT_NEAR(topOnPage(pdf, 1, "First"), GetParam().firstTop, 1.5);
        // after the page break, its own space above (not the one below the paragraph before as well)
        EXPECT_NEAR(topOnPage(pdf, 2, "Third"), GetParam().firstTop, 1.5);
        return;
    }
    if (GetParam().rows < 0) {
        EXPECT_NEAR(topOnPage(pdf, 1, "P0"), GetParam().firstTop, 1.5);
        // where the text runs on to the next page between lines, the space above is left out
        const int pages = pdfPageCount(pdf);
        EXPECT_GE(pages, 3);
        for (int page = 2; page <= pages; ++page)
            EXPECT_NEAR(topOnPage(pdf, page, ""), 72, 1.5) << "page " << page;
        return;
    }
    EXPECT_NEAR(topOnPage(pdf, 1, "Row0"), GetParam().firstTop, 1.5);
    const std::string last = "Row" + std::to_string(GetParam().rowsOnFirstPage - 1);
    EXPECT_GE(topOnPage(pdf, 1, last), 0) << pdfText(pdf);
    const double laterTop = GetParam().rowsOnSecondPage > 0 ? GetParam().laterTop : GetParam().firstTop;
    EXPECT_NEAR(topOnPage(pdf, 2, "Row" + std::to_string(GetParam().rowsOnFirstPage)), laterTop, 1.5) << pdfText(pdf);
    if (GetParam().rowsOnSecondPage > 0) {
        const int rows = GetParam().rowsOnFirstPage + GetParam().rowsOnSecondPage;
        EXPECT_GE(topOnPage(pdf, 2, "Row" + std::to_string(rows - 1)), 0) << pdfText(pdf);
        EXPECT_NEAR(topOnPage(pdf, 3, "Row" + std::to_string(rows)), laterTop, 1.5) << pdfText(pdf);
    }
    if (GetParam().master.contains("<style:header>")) {
        for (int page = 1; page <= pdfPageCount(pdf); ++page)
            EXPECT_GE(topOnPage(pdf, page, "Head"), 0) << "page " << page;
    }
    if (GetParam().master.contains("footer")) {
        // the footer's text below its spacing, at the top of its room
        EXPECT_NEAR(topOnPage(pdf, 1, "Foot"), GetParam().name == std::string("footerOfManyLines") ? 664 : 705.6, 1.5);
    }
}

const QByteArray footerRoom = "<style:footer-style><style:header-footer-properties fo:min-height=\"0.4in\" "
                              "fo:margin-top=\"0.2in\"/></style:footer-style>";

const QByteArray headerRoom = "<style:header-style><style:header-footer-properties fo:min-height=\"0.4in\" "
                              "fo:margin-bottom=\"0.2in\"/></style:header-style>";
const QByteArray leftFooter = "<style:footer-left><text:p>Left</text:p><text:p>two</text:p><text:p>three</text:p>"
                              "<text:p>four</text:p></style:footer-left>";

const OdtPageTopCase odtPageTopCases[] = {
    {"spaceAboveAtTheTopAndAfterAPageBreak", {}, {}, 0, 0, 108},
    {"spaceAboveLeftOutBetweenLines", {}, {}, -30, 0, 108},
    {"noHeaderOrFooter", {}, {}, 60, 46, 72},
    {"footerOfItsMinimumHeight", footerRoom, "<style:footer><text:p>Foot</text:p></style:footer>", 60, 44, 72},
    {"footerOfManyLines", footerRoom,
     "<style:footer><text:p>Foot</text:p><text:p>two</text:p><text:p>three</text:p><text:p>four</text:p>"
     "</style:footer>",
     60, 41, 72},
    {"footerWithoutSpacing", {}, "<style:footer><text:p>Foot</text:p></style:footer>", 60, 45, 72},
    {"headerOfItsMinimumHeight", headerRoom, "<style:header><text:p>Head</text:p></style:header>", 60, 44, 100.8},
    // the spacing gives way to the header's text: the room is its minimum height
    {"headerWithDynamicSpacing",
     "<style:header-style><style:header-footer-properties fo:min-height=\"0.5in\" fo:margin-bottom=\"0.46in\" "
     "style:dynamic-spacing=\"true\"/></style:header-style>",
     "<style:header><text:p>Head</text:p></style:header>", 60, 43, 108},
    // first and left pages with headers and footers of their own take their own room
    {"firstPageHeaderOfManyLines", headerRoom,
     "<style:header><text:p>Head</text:p></style:header><style:header-first><text:p>Head</text:p><text:p>two</text:p>"
     "<text:p>three</text:p><text:p>four</text:p></style:header-first>",
     100, 41, 142.4, false, 6, false, 44, 100.8},
    {"leftPageFooterOfManyLines", footerRoom, "<style:footer><text:p>Foot</text:p></style:footer>" + leftFooter, 100,
     44, 72, false, 6, false, 41, 72},
    // a left footer alone: the left pages keep the header
    {"leftPageFooterUnderTheHeader", headerRoom + footerRoom,
     "<style:header><text:p>Head</text:p></style:header><style:footer><text:p>Foot</text:p></style:footer>" +
         leftFooter,
     100, 42, 100.8, false, 6, false, 39, 100.8},
    // more space below the paragraph before the page break than above the one after it
    {"onlyItsOwnSpaceAboveAfterAPageBreak", {}, {}, 0, 0, 108, false, 60},
    {"onlyItsOwnSpaceAboveAfterABreakAfterTheParagraphBefore", {}, {}, 0, 0, 108, false, 60, true},
    // the same with the pages cut around a footnote's room
    {"spaceAboveAtTheTopAndAfterAPageBreakWithANote", {}, {}, 0, 0, 108, true},
    {"onlyItsOwnSpaceAboveAfterAPageBreakWithANote", {}, {}, 0, 0, 108, true, 60},
    {"onlyItsOwnSpaceAboveAfterABreakAfterTheParagraphBeforeWithANote", {}, {}, 0, 0, 108, true, 60, true},
    {"spaceAboveLeftOutBetweenLinesWithANote", {}, {}, -30, 0, 108, true},
    {"noHeaderOrFooterWithANote", {}, {}, 60, 44, 72, true},
    {"footerOfItsMinimumHeightWithANote", footerRoom, "<style:footer><text:p>Foot</text:p></style:footer>", 60, 42, 72,
     true},
    {"headerWithDynamicSpacingWithANote",
     "<style:header-style><style:header-footer-properties fo:min-height=\"0.5in\" fo:margin-bottom=\"0.46in\" "
     "style:dynamic-spacing=\"true\"/></style:header-style>",
     "<style:header><text:p>Head</text:p></style:header>", 60, 42, 108, true},
    {"leftPageFooterOfManyLinesWithANote", footerRoom,
     "<style:footer><text:p>Foot</text:p></style:footer>" + leftFooter, 100, 42, 72, true, 6, false, 41, 72},
};

INSTANTIATE_TEST_SUITE_P(Odt, OdtPageTop, testing::ValuesIn(odtPageTopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtfSections, aSectionEndAfterAParagraphEndAddsNoParagraph)
{
    // Two sections of one landscape page each: a blank paragraph at the end of the first would not fit on its
    // page and start a third.
    std::string lines;
    for (int i = 0; i < 33; ++i)
        lines += "Line " + std::to_string(i) + "\\par ";
    TempDir dir;
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\paperw15840\\paperh12240"
                              "\\margt1440\\margb1440\\f0\\fs24 " +
                                  lines + "\\sect\\sectd Second section\\par}");
    DocumentConverter::convert(dir / "in.rtf", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 2);
    EXPECT_NE(pdfText(dir / "out.pdf", "-f 1 -l 1").find("Line 32"), std::string::npos);
}

TEST(DocxFonts, themeFontsNameBodyAndHeadingFamilies)
{
    const std::string theme =
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"DejaVu Sans Mono\"/></a:majorFont>"
        "<a:minorFont><a:latin typeface=\"DejaVu Serif\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
    const std::string styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:rPrDefault>"
        "</w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/></w:rPr></w:style>";
    TempDir dir;
    writeDocx(dir / "in.docx",
              {"<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run("Title"), run("Body"),
               run("Named", "<w:rPr><w:rFonts w:ascii=\"DejaVu Sans\" w:asciiTheme=\"minorHAnsi\"/></w:rPr>")},
              styles, theme);
    const StyledText text = DocumentConverter::load(dir / "in.docx");
    const QTextDocument& document = qtDocument(text);
    EXPECT_EQ(fontAt(document, 0).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(fontAt(document, 6).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(fontAt(document, 11).family(), QStringLiteral("DejaVu Sans")); // a named font wins over the theme
}

TEST(DocumentPdfColours, textIsBlackOnADarkDesktop)
{
    // A dark desktop theme: light text on dark windows. The page is white paper all the same.
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    QGuiApplication::setPalette(dark);
    TempDir dir;
    writeFile(dir / "in.txt", "XXXXXXXXXXXXXXXXXXXX XXXXXXXXXXXXXXXXXXXX");
    DocumentConverter::convert(dir / "in.txt", OutputFormat::pdf, dir / "out.pdf");
    QGuiApplication::setPalette(saved);
    ASSERT_EQ(runCommand("pdftoppm -r 72 -f 1 -l 1 -png " + shellQuote((dir / "out.pdf").string()) + " " +
                         shellQuote((dir / "page").string())),
              0);
    const QImage page(QString::fromStdString((dir / "page-1.png").string()));
    ASSERT_FALSE(page.isNull());
    int darkPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            darkPixels += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(darkPixels, 200);
}

/// Runs each of `works` on a thread of its own, all at once, while this (GUI) thread turns its event loop.
void onWorkers(const std::vector<std::function<void()>>& works)
{
    std::atomic<int> running = static_cast<int>(works.size());
    std::vector<std::unique_ptr<QThread>> threads;
    for (const auto& work : works) {
        threads.emplace_back(QThread::create([&running, work] {
            work();
            --running;
        }));
        threads.back()->start();
    }
    while (running > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& thread : threads)
        thread->wait();
}

class DocumentThreads : public testing::Test {
protected:
    // As in the application: a way to the GUI thread exists, and document conversion must not take it.
    void SetUp() override { installApplicationMainThreadRunner(); }
    void TearDown() override { setMainThreadRunner({}); }
};

TEST_F(DocumentThreads, severalConversionsAtOnceGiveTheirOwnPdfs)
{
    TempDir dir;
    // Different documents, so that a mix-up shows: each its own words and length.
    struct Job {
        fs::path source;
        std::string word;
        int pages = 0;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 4; ++i) {
        std::string markdown = "# Part" + std::to_string(i) + "\n\n";
        for (int p = 0; p < 40 * (i + 1); ++p)
            markdown += "Paragraph " + std::to_string(p) + " of **part" + std::to_string(i) +
                        "** with *emphasis* and enough words to fill a line of the page or more.\n\n";
        writeFile(dir / ("in" + std::to_string(i) + ".md"), markdown);
        pandocConvert(dir / ("in" + std::to_string(i) + ".md"), dir / ("in" + std::to_string(i) + ".docx"));
        jobs.push_back({dir / ("in" + std::to_string(i) + ".docx"), "part" + std::to_string(i)});
    }
    // The page counts of conversions one at a time, on this thread.
    for (Job& job : jobs) {
        const fs::path out = dir / (job.word + "-alone.pdf");
        DocumentConverter::convert(job.source, OutputFormat::pdf, out);
        job.pages = pdfPageCount(out);
    }
    std::vector<std::function<void()>> works;
    std::vector<std::string> failures(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        works.push_back([&, i] {
            try {
                DocumentConverter::convert(jobs[i].source, OutputFormat::pdf, dir / (jobs[i].word + ".pdf"));
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    onWorkers(works);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].word);
        EXPECT_EQ(failures[i], "");
        const fs::path out = dir / (jobs[i].word + ".pdf");
        ASSERT_TRUE(pdfIsSound(out));
        EXPECT_EQ(pdfPageCount(out), jobs[i].pages);
        EXPECT_GT(jobs[i].pages, static_cast<int>(i));
        const std::string text = pdfText(out);
        for (std::size_t other = 0; other < jobs.size(); ++other)
            EXPECT_EQ(text.find(jobs[other].word) != std::string::npos, other == i) << jobs[other].word;
    }
}

TEST_F(DocumentThreads, guiThreadKeepsTurningDuringALongConversion)
{
    TempDir dir;
    std::string text;
    for (int line = 0; line < 100 * 48; ++line)
        text += "Line " + std::to_string(line) + " of a long plain text that fills a good part of the page width.\n";
    writeFile(dir / "long.txt", text);

    std::atomic<int> ticks = 0;
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    int ticksWhileConverting = -1;
    onWorkers({[&] {
        const int before = ticks;
        DocumentConverter::convert(dir / "long.txt", OutputFormat::pdf, dir / "long.pdf");
        ticksWhileConverting = ticks - before;
    }});
    EXPECT_GE(pdfPageCount(dir / "long.pdf"), 100);
    // A conversion on the GUI thread would stop the timer until it ended.
    EXPECT_GE(ticksWhileConverting, 5);
}

} // namespace
} // namespace morphlane
