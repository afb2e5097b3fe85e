// What word processors store besides running text: pictures, notes, headers and footers, text boxes, list
// labels, fields, strict OOXML and scripts other than Latin, each in a small document made here, checked in the
// PDF (poppler's tools) and in the other formats read back.
#include "DocFixture.h"
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "document/ZipPackage.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

void writeBytes(const fs::path& file, const QByteArray& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    ASSERT_TRUE(out.flush()) << file;
}

QByteArray pictureBytes(int width, int height, const char* format, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A part of a DOCX package besides the main document, and the type of the main document's relationship to it
// (none when empty); relationship ids are rId1, rId2, … in the order of the parts that have one.
struct Part {
    QString name; // below word/
    QByteArray data;
    QString relationship;
};

struct Namespaces {
    const char* w;
    const char* r;
    const char* relationshipBase;
};
const Namespaces transitional = {"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"};
const Namespaces strict = {"http://purl.oclc.org/ooxml/wordprocessingml/main",
                           "http://purl.oclc.org/ooxml/officeDocument/relationships",
                           "http://purl.oclc.org/ooxml/officeDocument/relationships/"};

QByteArray declarations(const Namespaces& ns)
{
    return QByteArray("xmlns:w=\"") + ns.w + "\" xmlns:r=\"" + ns.r +
           "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
           " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
           " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
           " xmlns:v=\"urn:schemas-microsoft-com:vml\""
           " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
}

/// A part whose root element is `root` (w:ftr, w:footnotes, …) with every namespace the fixtures use.
QByteArray partXml(const char* root, const QByteArray& content, const Namespaces& ns = transitional)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + " " + declarations(ns) + ">" + content +
           "</" + root + ">";
}

void writeDocx(const fs::path& file, const QByteArray& body, const std::vector<Part>& parts = {},
               const Namespaces& ns = transitional)
{
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("_rels/.rels"),
         QByteArray("<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"") +
             ns.relationshipBase + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), partXml("w:document", "<w:body>" + body + "</w:body>", ns)},
    };
    for (const Part& part : parts) {
        entries.emplace_back(QStringLiteral("word/") + part.name, part.data);
        if (!part.relationship.isEmpty())
            rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2%3\" Target=\"%4\"/>")
                        .arg(++id)
                        .arg(QString::fromLatin1(ns.relationshipBase), part.relationship, part.name)
                        .toUtf8();
    }
    entries.emplace_back(QStringLiteral("word/_rels/document.xml.rels"), rels + "</Relationships>");
    writeBytes(file, ZipPackage::write(entries));
}

QByteArray paragraph(const QByteArray& text, const QByteArray& properties = {})
{
    return "<w:p>" + (properties.isEmpty() ? QByteArray() : "<w:pPr>" + properties + "</w:pPr>") + "<w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}

/// A DrawingML picture of relationship `id`, inline or anchored, shown at `width` × `height` points.
QByteArray drawing(const char* id, int width, int height, bool anchored)
{
    const QByteArray cx = QByteArray::number(width * 12700);
    const QByteArray cy = QByteArray::number(height * 12700);
    const QByteArray kind = anchored ? "wp:anchor" : "wp:inline";
    return "<w:r><w:drawing><" + kind + "><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
           "\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr "
           "id=\"1\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
           id + "\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
           "\"/></a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></" + kind + "></w:drawing></w:r>";
}

/// The widths (points) of the pictures `text` holds, in order.
std::vector<double> pictureWidths(const StyledText& text)
{
    std::vector<double> widths;
    const QTextDocument& document = qtDocument(text);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    widths.push_back(it.fragment().charFormat().toImageFormat().width() * 0.75);
    return widths;
}

/// The number of images poppler lists in `pdf`.
int pdfImageCount(const fs::path& pdf)
{
    std::string out;
    EXPECT_EQ(runCommand("pdfimages -list " + shellQuote(pdf.string()), &out), 0);
    int lines = 0;
    for (char c : out)
        lines += c == '\n';
    return std::max(0, lines - 2); // two lines of heading
}

/// Whether `text` holds `words` in this order.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& words)
{
    std::size_t at = 0;
    for (const std::string& word : words) {
        const auto found = text.find(word, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << word << "\" not found after offset " << at << " in:\n"
                                                 << text;
        at = found + word.size();
    }
    return ::testing::AssertionSuccess();
}

std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// --- Pictures ---------------------------------------------------------------------------------------------------

/// A DOCX with an inline picture, an anchored one and a VML one (JPEG).
void writePictureDocx(const fs::path& file)
{
    const QByteArray vml = "<w:r><w:pict><v:shape style=\"width:90pt;height:45pt\"><v:imagedata r:id=\"rId2\"/>"
                           "</v:shape></w:pict></w:r>";
    writeDocx(file,
              "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>" + drawing("rId1", 144, 72, false) +
                  "<w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p><w:p>" + drawing("rId1", 216, 108, true) +
                  "</w:p><w:p>" + vml + "</w:p>",
              {{QStringLiteral("media/red.png"), pictureBytes(200, 100, "PNG", Qt::red), QStringLiteral("image")},
               {QStringLiteral("media/blue.jpeg"), pictureBytes(120, 60, "JPEG", Qt::blue), QStringLiteral("image")}});
}

TEST(DocumentPictures, docxPicturesReachThePdfAtTheirSize)
{
    TempDir dir;
    writePictureDocx(dir / "in.docx");
    const std::vector<double> widths = pictureWidths(DocumentConverter::load(dir / "in.docx"));
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[0], 144, 0.5);
    EXPECT_NEAR(widths[1], 216, 0.5);
    EXPECT_NEAR(widths[2], 90, 0.5);
    EXPECT_NE(DocumentConverter::load(dir / "in.docx").plainText().find("Before \xef\xbf\xbc after."),
              std::string::npos)
        << DocumentConverter::load(dir / "in.docx").plainText();
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pdfImageCount(dir / "out.pdf"), 3);
    EXPECT_TRUE(inOrder(pdfText(dir / "out.pdf"), {"Before", "after."}));
}

TEST(DocumentPictures, aPictureWiderThanThePageIsScaledToTheTextArea)
{
    TempDir dir;
    writeDocx(dir / "in.docx", "<w:p>" + drawing("rId1", 1200, 600, false) + "</w:p>",
              {{QStringLiteral("media/wide.png"), pictureBytes(400, 200, "PNG", Qt::green), QStringLiteral("image")}});
    const std::vector<double> widths = pictureWidths(DocumentConverter::load(dir / "in.docx"));
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_LE(widths[0], 504.5);
}

struct PictureTarget {
    const char* name;
    OutputFormat target;
    const char* extension;
};

class PicturesInEveryFormat : public testing::TestWithParam<PictureTarget> {};

TEST_P(PicturesInEveryFormat, keepEveryPicture)
{
    TempDir dir;
    writePictureDocx(dir / "in.docx");
    const fs::path out = dir / (std::string("out.") + GetParam().extension);
    DocumentConverter::convert(dir / "in.docx", GetParam().target, out);
    if (GetParam().target == OutputFormat::html) {
        const std::string html = readFile(out);
        EXPECT_EQ(occurrences(html, "<img src=\"data:image/png;base64,"), 2u);
        EXPECT_EQ(occurrences(html, "<img src=\"data:image/jpeg;base64,"), 1u);
        EXPECT_NE(html.find("width=\"192\""), std::string::npos); // 144 points in CSS pixels
        return;
    }
    const std::vector<double> widths = pictureWidths(DocumentConverter::load(out));
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[0], 144, 1);
    EXPECT_NEAR(widths[2], 90, 1);
    // and another program finds them too
    const std::string markdown = pandocMarkdown(out);
    EXPECT_EQ(occurrences(markdown, "!["), 3u) << markdown;
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturesInEveryFormat,
                         testing::Values(PictureTarget{"docx", OutputFormat::docx, "docx"},
                                         PictureTarget{"odt", OutputFormat::odt, "odt"},
                                         PictureTarget{"rtf", OutputFormat::rtf, "rtf"},
                                         PictureTarget{"html", OutputFormat::html, "html"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentPictures, odtAndRtfPicturesSurviveIntoDocx)
{
    TempDir dir;
    writeBytes(dir / "red.png", pictureBytes(80, 40, "PNG", Qt::red));
    writeFile(dir / "in.md", "Text with ![](red.png){width=1in} a picture.\n");
    pandocConvert(dir / "in.md", dir / "in.odt", "--resource-path=" + shellQuote(dir.path().string()));
    const QByteArray hex = pictureBytes(80, 40, "PNG", Qt::red).toHex();
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi Text with {\\*\\shppict{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " +
                                  hex.toStdString() + "}}{\\nonshppict{\\pict\\wmetafile8 0100}} a picture.\\par}");
    for (const char* source : {"in.odt", "in.rtf"}) {
        const fs::path out = dir / (std::string(source) + ".docx");
        DocumentConverter::convert(dir / source, OutputFormat::docx, out);
        const std::vector<double> widths = pictureWidths(DocumentConverter::load(out));
        ASSERT_EQ(widths.size(), 1u) << source;
        EXPECT_NEAR(widths[0], 72, 1) << source;
        EXPECT_NE(DocumentConverter::load(out).plainText().find("a picture."), std::string::npos) << source;
    }
}

// --- Notes ------------------------------------------------------------------------------------------------------

TEST(DocumentNotes, docxNotesAreNumberedByTheirMarks)
{
    TempDir dir;
    // the note with id 5 is referred to first: it is note 1
    const QByteArray footnotes =
        partXml("w:footnotes",
                "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>Second note text.</w:t></w:r></w:p>"
                "</w:footnote><w:footnote w:id=\"5\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>First note text.</w:t>"
                "</w:r></w:p></w:footnote>");
    const QByteArray endnotes = partXml("w:endnotes", "<w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/></w:r><w:r>"
                                                      "<w:t>An endnote text.</w:t></w:r></w:p></w:endnote>");
    writeDocx(dir / "in.docx",
              "<w:p><w:r><w:t>Alpha</w:t></w:r><w:r><w:footnoteReference w:id=\"5\"/></w:r><w:r><w:t "
              "xml:space=\"preserve\"> beta</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:t "
              "xml:space=\"preserve\"> gamma</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>" +
                  paragraph("Closing words."),
              {{QStringLiteral("footnotes.xml"), footnotes, QStringLiteral("footnotes")},
               {QStringLiteral("endnotes.xml"), endnotes, QStringLiteral("endnotes")}});
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    // (poppler puts the raised marks of the notes on lines of their own); in the PDF the endnotes follow the
    // text and the footnotes are at the page's foot
    EXPECT_TRUE(inOrder(pdfText(dir / "out.pdf"), {"Alpha1 beta2 gammai", "Closing words.", "An endnote text.",
                                                   "First note text.", "Second note text."}));
    EXPECT_TRUE(inOrder(DocumentConverter::load(dir / "in.docx").plainText(),
                        {"Closing words.", "1 First note text.", "2 Second note text.", "i An endnote text."}));
}

TEST(DocumentNotes, odtAndRtfNotesFollowTheText)
{
    TempDir dir;
    writeFile(dir / "in.md", "Body sentence.[^a] More body.[^b]\n\n[^a]: Note one.\n[^b]: Note two.\n");
    pandocConvert(dir / "in.md", dir / "in.odt");
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi Body sentence.{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
                              "Note one.} More body.{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note "
                              "two.}\\par Last paragraph.\\par}");
    for (const char* source : {"in.odt", "in.rtf"}) {
        const fs::path out = dir / (std::string(source) + ".pdf");
        DocumentConverter::convert(dir / source, OutputFormat::pdf, out);
        EXPECT_TRUE(inOrder(pdfText(out), {"Body sentence.1", "More body.2", "Note one.", "Note two."})) << source;
    }
    // the RTF note does not cut its paragraph in two
    const std::string plain = DocumentConverter::load(dir / "in.rtf").plainText();
    EXPECT_NE(plain.find("Body sentence.1 More body.2\nLast paragraph."), std::string::npos) << plain;
}

// --- Pages: headers, footers, sizes ----------------------------------------------------------------------------

TEST(DocumentPages, headersAndFootersOfFirstEvenAndOddPagesWithPageNumbers)
{
    TempDir dir;
    const auto header = [](const char* text) { return partXml("w:hdr", paragraph(text)); };
    // the footer's PAGE field last showed 9: every page shows its own number instead
    const QByteArray footer = partXml(
        "w:ftr", "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/>"
                 "</w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
                 "</w:r><w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t "
                 "xml:space=\"preserve\"> end</w:t></w:r></w:p>");
    const QByteArray pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    writeDocx(dir / "in.docx",
              paragraph("Page one text.") + pageBreak + paragraph("Page two text.") + pageBreak +
                  paragraph("Page three text.") +
                  "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId1\"/><w:headerReference w:type=\"even\" "
                  "r:id=\"rId2\"/><w:headerReference w:type=\"default\" r:id=\"rId3\"/><w:footerReference "
                  "w:type=\"default\" r:id=\"rId4\"/><w:footerReference w:type=\"first\" r:id=\"rId4\"/>"
                  "<w:footerReference w:type=\"even\" r:id=\"rId4\"/><w:pgSz w:w=\"8391\" w:h=\"11906\"/>"
                  "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" "
                  "w:footer=\"567\"/><w:titlePg/></w:sectPr>",
              {{QStringLiteral("header1.xml"), header("FIRST HEADER"), QStringLiteral("header")},
               {QStringLiteral("header2.xml"), header("EVEN HEADER"), QStringLiteral("header")},
               {QStringLiteral("header3.xml"), header("ODD HEADER"), QStringLiteral("header")},
               {QStringLiteral("footer1.xml"), footer, QStringLiteral("footer")},
               {QStringLiteral("settings.xml"), partXml("w:settings", "<w:evenAndOddHeaders/>"),
                QStringLiteral("settings")}});
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    ASSERT_EQ(pdfPageCount(dir / "out.pdf"), 3);
    const char* headers[3] = {"FIRST HEADER", "EVEN HEADER", "ODD HEADER"};
    for (int page = 1; page <= 3; ++page) {
        const std::string text = pdfText(dir / "out.pdf", "-f " + std::to_string(page) + " -l " + std::to_string(page));
        EXPECT_TRUE(inOrder(text, {headers[page - 1], "Page ", "text.", "Page " + std::to_string(page) + " end"}))
            << page;
        for (int other = 0; other < 3; ++other)
            if (other != page - 1)
                EXPECT_EQ(text.find(headers[other]), std::string::npos) << page << "\n" << text;
    }
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo " + shellQuote((dir / "out.pdf").string()), &info), 0);
    EXPECT_NE(info.find("420 x 595 pts (A5)"), std::string::npos) << info;
}

TEST(DocumentPages, pageBreaksAndSectionBreaksStartNewPages)
{
    TempDir dir;
    writeDocx(dir / "in.docx", "<w:p><w:r><w:t>One</w:t><w:br w:type=\"page\"/><w:t>Two</w:t></w:r></w:p>" +
                                   paragraph("Three", "<w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr>") +
                                   paragraph("Four") + paragraph("Five", "<w:pageBreakBefore/>"));
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 4);
}

/// The text poppler finds on each page of `pdf`.
TEST(DocumentNotes, odtEndnotesBeginAPageOfTheirOwn)
{
    TempDir dir;
    const auto note = [](const char* kind, const char* citation, const char* text) {
        return QByteArray("<text:note text:note-class=\"") + kind + "\"><text:note-citation>" + citation +
               "</text:note-citation><text:note-body><text:p>" + text + "</text:p></text:note-body></text:note>";
    };
    writeOdt(dir / "in.odt", {},
             "<text:p>Body text" + note("footnote", "1", "The footnote.") + " goes on" +
                 note("endnote", "i", "The endnote.") + ".</text:p><text:p>Last words.</text:p>");
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    const std::vector<std::string> pages = pdfPageTexts(dir / "out.pdf");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(inOrder(pages[0], {"Body text", "goes on", "Last words.", "The footnote."}));
    EXPECT_EQ(pages[0].find("The endnote."), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("The endnote."), std::string::npos) << pages[1];
}

TEST(DocumentPages, odtMasterPagesGiveFirstPageHeadersPageBreaksAndSize)
{
    TempDir dir;
    const QByteArray styles =
        "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
        "fo:page-width=\"14.8cm\" fo:page-height=\"21cm\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" "
        "fo:margin-left=\"2cm\" fo:margin-right=\"2cm\"/></style:page-layout></office:automatic-styles>"
        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
        "<style:header><text:p>Running header</text:p></style:header><style:footer><text:p>Folio "
        "<text:page-number>1</text:page-number></text:p></style:footer></style:master-page>"
        "<style:master-page style:name=\"First_20_Page\" style:page-layout-name=\"pm1\" "
        "style:next-style-name=\"Standard\"><style:header><text:p>Opening header</text:p></style:header>"
        "</style:master-page></office:master-styles>";
    writeOdt(dir / "in.odt",
             "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"First_20_Page\"/>"
             "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:paragraph-properties "
             "fo:break-before=\"page\"/></style:style>",
             "<text:p text:style-name=\"P1\">First page text.</text:p><text:p text:style-name=\"P2\">Second page "
             "text.</text:p><text:p text:style-name=\"P2\">Third page text.</text:p>",
             styles);
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    const std::vector<std::string> pages = pdfPageTexts(dir / "out.pdf");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(inOrder(pages[0], {"Opening header", "First page text."}));
    EXPECT_EQ(pages[0].find("Running header"), std::string::npos) << pages[0];
    EXPECT_TRUE(inOrder(pages[1], {"Running header", "Second page text.", "Folio 2"}));
    EXPECT_TRUE(inOrder(pages[2], {"Running header", "Third page text.", "Folio 3"}));
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo " + shellQuote((dir / "out.pdf").string()), &info), 0);
    EXPECT_NE(info.find("420 x 595 pts (A5)"), std::string::npos) << info;
}

TEST(DocumentPages, rtfHeadersFootersPageSizeAndBreaks)
{
    TempDir dir;
    writeFile(dir / "in.rtf",
              "{\\rtf1\\ansi\\paperw8391\\paperh11906\\margl1134\\margr1134\\margt1134\\margb1134\\titlepg"
              "{\\headerf \\pard Opening header\\par}{\\header \\pard Running header\\par}"
              "{\\footer \\pard Folio {\\field{\\*\\fldinst PAGE }{\\fldrslt 9}}\\par}"
              "\\pard First page text.\\par\\page Second page text.\\par\\pard\\pagebb Third page text.\\par}");
    DocumentConverter::convert(dir / "in.rtf", OutputFormat::pdf, dir / "out.pdf");
    const std::vector<std::string> pages = pdfPageTexts(dir / "out.pdf");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(inOrder(pages[0], {"Opening header", "First page text."}));
    EXPECT_TRUE(inOrder(pages[1], {"Running header", "Second page text.", "Folio 2"}));
    EXPECT_TRUE(inOrder(pages[2], {"Running header", "Third page text.", "Folio 3"}));
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo " + shellQuote((dir / "out.pdf").string()), &info), 0);
    EXPECT_NE(info.find("420 x 595 pts (A5)"), std::string::npos) << info;
}

/// The size of each page of `pdf` in whole points, as poppler reads its boxes.
std::vector<std::string> pageSizes(const fs::path& pdf)
{
    std::string info;
    EXPECT_EQ(runCommand("pdfinfo -f 1 -l 9999 " + shellQuote(pdf.string()), &info), 0);
    std::vector<std::string> sizes;
    static const std::regex line(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it)
        sizes.push_back(std::to_string(std::lround(std::stod((*it)[1]))) + "x" +
                        std::to_string(std::lround(std::stod((*it)[2]))));
    return sizes;
}

/// Checks that each page shows the texts expected of it, in order, and none of the texts of `absent` that are not
/// part of them.
void expectPages(const std::vector<std::string>& pages, const std::vector<std::vector<std::string>>& expected,
                 const std::vector<std::string>& absent = {})
{
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(inOrder(pages[i], expected[i])) << "page " << i + 1;
        for (const std::string& text : absent)
            if (std::none_of(expected[i].begin(), expected[i].end(),
                             [&](const std::string& shown) { return shown.find(text) != std::string::npos; }))
                EXPECT_EQ(pages[i].find(text), std::string::npos) << "page " << i + 1 << ": " << text;
    }
}

TEST(DocumentSections, docxSectionsKeepTheirPageSizeAndHeadersOnEveryPage)
{
    TempDir dir;
    const auto header = [](const char* text) { return partXml("w:hdr", paragraph(text)); };
    const QByteArray footer =
        partXml("w:ftr", "<w:p><w:r><w:t xml:space=\"preserve\">Folio </w:t></w:r><w:fldSimple w:instr=\" PAGE \"><w:r>"
                         "<w:t>9</w:t></w:r></w:fldSimple></w:p>");
    const QByteArray pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    const QByteArray margins = "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                               "w:header=\"708\" w:footer=\"708\"/>";
    // A4 portrait with its header and footer; A4 landscape with a first-page header of its own and the footer
    // of the section before; a continuous section of the same page goes on in the landscape one.
    writeDocx(
        dir / "in.docx",
        paragraph("Portrait one.") + pageBreak +
            paragraph("Portrait two.", "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
                                       "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
                                       "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>" +
                                           margins + "</w:sectPr>") +
            paragraph("Landscape one.") + pageBreak +
            paragraph("Landscape two.", "<w:sectPr><w:type w:val=\"nextPage\"/><w:headerReference w:type=\"default\" "
                                        "r:id=\"rId2\"/><w:headerReference w:type=\"first\" r:id=\"rId4\"/><w:pgSz "
                                        "w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>" +
                                            margins + "<w:titlePg/></w:sectPr>") +
            paragraph("Continued text.") +
            "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"16838\" w:h=\"11906\" "
            "w:orient=\"landscape\"/>" +
            margins + "</w:sectPr>",
        {{QStringLiteral("header1.xml"), header("PORTRAIT HEADER"), QStringLiteral("header")},
         {QStringLiteral("header2.xml"), header("LANDSCAPE HEADER"), QStringLiteral("header")},
         {QStringLiteral("footer1.xml"), footer, QStringLiteral("footer")},
         {QStringLiteral("header3.xml"), header("LANDSCAPE FIRST"), QStringLiteral("header")}});
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    // A document loaded once and drawn later (a copy is laid out) keeps its sections too.
    DocumentConverter::renderPDF(DocumentConverter::load(dir / "in.docx"), dir / "loaded.pdf");
    for (const char* pdf : {"out.pdf", "loaded.pdf"}) {
        SCOPED_TRACE(pdf);
        EXPECT_EQ(pageSizes(dir / pdf), (std::vector<std::string>{"595x842", "595x842", "842x595", "842x595"}));
        expectPages(pdfPageTexts(dir / pdf),
                    {{"PORTRAIT HEADER", "Portrait one.", "Folio 1"},
                     {"PORTRAIT HEADER", "Portrait two.", "Folio 2"},
                     {"LANDSCAPE FIRST", "Landscape one."}, // its first page has no footer of its own
                     {"LANDSCAPE HEADER", "Landscape two.", "Continued text.", "Folio 4"}},
                    {"PORTRAIT HEADER", "LANDSCAPE HEADER", "LANDSCAPE FIRST", "Folio"});
    }
}

TEST(DocumentSections, odtParagraphsNamingAMasterPageStartItsPages)
{
    TempDir dir;
    const QByteArray styles =
        "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
        "fo:page-width=\"14.8cm\" fo:page-height=\"21cm\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" "
        "fo:margin-left=\"2cm\" fo:margin-right=\"2cm\"/></style:page-layout><style:page-layout style:name=\"pm2\">"
        "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"14.8cm\" fo:margin-top=\"1cm\" "
        "fo:margin-bottom=\"1cm\" fo:margin-left=\"2cm\" fo:margin-right=\"2cm\" style:print-orientation="
        "\"landscape\"/></style:page-layout></office:automatic-styles><office:master-styles>"
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header><text:p>Portrait "
        "header</text:p></style:header><style:footer><text:p>Folio <text:page-number>1</text:page-number></text:p>"
        "</style:footer></style:master-page><style:master-page style:name=\"Landscape\" "
        "style:page-layout-name=\"pm2\"><style:header><text:p>Landscape header</text:p></style:header>"
        "</style:master-page></office:master-styles>";
    writeOdt(dir / "in.odt",
             "<style:style style:name=\"Wide\" style:family=\"paragraph\" style:master-page-name=\"Landscape\"/>"
             "<style:style style:name=\"Tall\" style:family=\"paragraph\" style:master-page-name=\"Standard\"/>"
             "<style:style style:name=\"Next\" style:family=\"paragraph\"><style:paragraph-properties "
             "fo:break-before=\"page\"/></style:style>",
             "<text:p>Portrait text.</text:p><text:p text:style-name=\"Wide\">Landscape text.</text:p><text:p "
             "text:style-name=\"Next\">More landscape text.</text:p><text:p text:style-name=\"Tall\">Portrait "
             "again.</text:p>",
             styles);
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pageSizes(dir / "out.pdf"), (std::vector<std::string>{"420x595", "595x420", "595x420", "420x595"}));
    expectPages(pdfPageTexts(dir / "out.pdf"),
                {{"Portrait header", "Portrait text.", "Folio 1"},
                 {"Landscape header", "Landscape text."},
                 {"Landscape header", "More landscape text."},
                 {"Portrait header", "Portrait again.", "Folio 4"}},
                {"Portrait header", "Landscape header", "Folio"});
}

TEST(DocumentSections, rtfSectionsTakeTheirOwnPageAndKeepTheHeadersBefore)
{
    TempDir dir;
    // A5 portrait; A5 landscape with a first page of its own; back to the document's page with the landscape
    // section's headers; a section without a break that goes on in that page.
    writeFile(dir / "in.rtf",
              "{\\rtf1\\ansi\\paperw8391\\paperh11906\\margl1134\\margr1134\\margt1134\\margb1134"
              "\\sectd{\\header \\pard Portrait header\\par}"
              "{\\footer \\pard Folio {\\field{\\*\\fldinst PAGE }{\\fldrslt 9}}\\par}"
              "\\pard Portrait text.\\par"
              "\\sect\\sectd\\lndscpsxn\\pgwsxn11906\\pghsxn8391\\titlepg{\\headerf \\pard Landscape opening\\par}"
              "{\\headerr \\pard Landscape header\\par}\\pard Landscape text.\\par\\page More landscape text.\\par"
              "\\sect\\sectd\\pard Portrait again.\\par"
              "\\sect\\sectd\\sbknone\\pard Same page text.\\par}");
    DocumentConverter::convert(dir / "in.rtf", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_EQ(pageSizes(dir / "out.pdf"), (std::vector<std::string>{"420x595", "595x420", "595x420", "420x595"}));
    expectPages(pdfPageTexts(dir / "out.pdf"),
                {{"Portrait header", "Portrait text.", "Folio 1"},
                 {"Landscape opening", "Landscape text."},
                 {"Landscape header", "More landscape text.", "Folio 3"},
                 {"Landscape header", "Portrait again.", "Same page text.", "Folio 4"}},
                {"Portrait header", "Landscape header", "Landscape opening", "Folio"});
}

TEST(DocumentPages, tableHeaderRowsRepeatOnEveryPage)
{
    // With a footnote in the table the PDF writer cuts the pages itself: the header rows go with them.
    for (const bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "with a footnote" : "without notes");
        TempDir dir;
        QByteArray rows = "<w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:t>Heading cell</w:t></w:r></w:p>"
                          "</w:tc></w:tr>";
        for (int i = 0; i < 90; ++i)
            rows += "<w:tr><w:tc><w:p><w:r><w:t>Row " + QByteArray::number(i) + "</w:t></w:r>" +
                    (noted && i == 50 ? "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" : "") + "</w:p></w:tc></w:tr>";
        const QByteArray footnotes =
            partXml("w:footnotes", "<w:footnote w:id=\"1\">" + paragraph("The note.") + "</w:footnote>");
        writeDocx(dir / "in.docx", "<w:tbl>" + rows + "</w:tbl>" + paragraph("After."),
                  {{QStringLiteral("footnotes.xml"), footnotes, QStringLiteral("footnotes")}});
        DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
        const std::vector<std::string> pages = pdfPageTexts(dir / "out.pdf");
        ASSERT_GE(pages.size(), 2u);
        std::string all;
        for (const std::string& page : pages) {
            EXPECT_EQ(occurrences(page, "Heading cell"), 1u) << page;
            all += page;
        }
        for (int i = 0; i < 90; ++i)
            EXPECT_EQ(occurrences(all, "Row " + std::to_string(i) + (i == 50 && noted ? "" : "\n")), 1u) << i;
        EXPECT_EQ(occurrences(all, "The note."), noted ? 1u : 0u);
    }
}

// --- Text outside the running text -----------------------------------------------------------------------------

TEST(DocumentShapes, textBoxesFormulasAndChartsKeepTheirText)
{
    TempDir dir;
    const QByteArray box = "<w:txbxContent><w:p><w:r><w:t>Boxed words</w:t></w:r></w:p></w:txbxContent>";
    const QByteArray alternate = "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
                                 "<wp:extent cx=\"100\" cy=\"100\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
                                 box +
                                 "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
                                 "</mc:Choice><mc:Fallback><w:pict><v:rect><v:textbox>" +
                                 box + "</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    const QByteArray formula = "<w:p><m:oMathPara><m:oMath><m:r><m:t>E=mc</m:t></m:r><m:sSup><m:e/><m:sup><m:r>"
                               "<m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath></m:oMathPara></w:p>";
    const QByteArray chart = partXml(
        "c:chartSpace", "<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales by region</a:t></a:r></a:p></c:rich>"
                        "</c:tx></c:title><c:plotArea><c:barChart><c:ser><c:cat><c:strRef><c:strCache><c:pt "
                        "idx=\"0\"><c:v>Northland</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef>"
                        "<c:numCache><c:pt idx=\"0\"><c:v>42</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
                        "</c:barChart></c:plotArea></c:chart>");
    writeDocx(dir / "in.docx",
              "<w:p><w:r><w:t>Anchor paragraph.</w:t></w:r>" + alternate + "</w:p>" + formula +
                  "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><a:graphic><a:graphicData>"
                  "<c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>" +
                  paragraph("Last paragraph."),
              {{QStringLiteral("charts/chart1.xml"), chart, QStringLiteral("chart")}});
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    const std::string text = pdfText(dir / "out.pdf");
    EXPECT_TRUE(inOrder(
        text, {"Anchor paragraph.", "Boxed words", "E=mc2", "Sales by region", "Northland", "Last paragraph."}));
    EXPECT_EQ(occurrences(text, "Boxed words"), 1u) << "the fallback repeats the choice\n" << text;
    EXPECT_EQ(text.find("42"), std::string::npos) << "a chart's numbers are drawn, not written\n" << text;
}

TEST(DocumentShapes, odtFramesWithCaptionsKeepTheirText)
{
    TempDir dir;
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:body><office:text>"
        "<text:p>Before the frame.<draw:frame svg:width=\"3in\" svg:height=\"1in\"><draw:text-box><text:p>"
        "<draw:frame svg:width=\"2in\" svg:height=\"1in\"><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>"
        "Figure 1: A framed caption</text:p></draw:text-box></draw:frame></text:p>"
        "<draw:custom-shape><text:p>Shape words</text:p></draw:custom-shape>"
        "<text:p>After the frame.</text:p></office:text></office:body></office:document-content>";
    writeBytes(dir / "in.odt",
               ZipPackage::write({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                  {QStringLiteral("content.xml"), content},
                                  {QStringLiteral("Pictures/p.png"), pictureBytes(40, 20, "PNG", Qt::red)}},
                                 {QStringLiteral("mimetype")}));
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    EXPECT_TRUE(inOrder(pdfText(dir / "out.pdf"),
                        {"Before the frame.", "Figure 1: A framed caption", "Shape words", "After the frame."}));
    EXPECT_EQ(pdfImageCount(dir / "out.pdf"), 1);
}

// --- List labels ------------------------------------------------------------------------------------------------

QByteArray level(int index, const char* format, const char* text, int start = 1)
{
    return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"%2\"/><w:numFmt w:val=\"%3\"/><w:lvlText "
                          "w:val=\"%4\"/></w:lvl>")
        .arg(index)
        .arg(start)
        .arg(QString::fromLatin1(format), QString::fromUtf8(text))
        .toUtf8();
}

QByteArray item(const char* text, int numId, int ilvl, const char* style = nullptr)
{
    return paragraph(text, (style ? QByteArray("<w:pStyle w:val=\"") + style + "\"/>" : QByteArray()) +
                               QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>")
                                   .arg(ilvl)
                                   .arg(numId)
                                   .toUtf8());
}

TEST(DocumentLists, labelsKeepTheirFormatLevelsRestartsAndContinuations)
{
    TempDir dir;
    const QByteArray numbering =
        partXml("w:numbering",
                "<w:abstractNum w:abstractNumId=\"1\">" + level(0, "upperRoman", "%1.") +
                    level(1, "lowerLetter", "%2)") + "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\">" +
                    level(0, "decimal", "%1.") + level(1, "decimal", "%1.%2.") +
                    "</w:abstractNum><w:abstractNum w:abstractNumId=\"3\">" + level(0, "bullet", "\xef\x82\xb7") +
                    "</w:abstractNum><w:abstractNum w:abstractNumId=\"4\">" + level(0, "decimal", "Chapter %1") +
                    "</w:abstractNum><w:abstractNum w:abstractNumId=\"5\">" + level(0, "lowerRoman", "(%1)", 4) +
                    "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
                    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"
                    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
                    "w:val=\"1\"/></w:lvlOverride></w:num><w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/></w:num>"
                    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"4\"/></w:num>"
                    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>");
    const QByteArray styles =
        partXml("w:styles", "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:pPr>"
                            "<w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>");
    writeDocx(dir / "in.docx",
              paragraph("Intro", "<w:pStyle w:val=\"Heading1\"/>") + item("Alpha", 1, 0) + item("Beta", 1, 1) +
                  item("Gamma", 1, 1) + item("Delta", 1, 0) + item("Epsilon", 1, 1) + item("One", 2, 0) +
                  item("OneOne", 2, 1) + item("Two", 2, 0) + paragraph("Between the items.") + item("Three", 2, 0) +
                  item("Again", 3, 0) + item("Dot", 4, 0) + paragraph("Methods", "<w:pStyle w:val=\"Heading1\"/>") +
                  item("Fourth", 6, 0) + item("Fifth", 6, 0),
              {{QStringLiteral("numbering.xml"), numbering, QStringLiteral("numbering")},
               {QStringLiteral("styles.xml"), styles, QStringLiteral("styles")}});
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    const std::string text = pdfText(dir / "out.pdf");
    EXPECT_TRUE(inOrder(text, {"Chapter 1 Intro",
                               "I.",
                               "Alpha",
                               "a)",
                               "Beta",
                               "b)",
                               "Gamma",
                               "II.",
                               "Delta",
                               "a)",
                               "Epsilon",
                               "1.",
                               "One",
                               "1.1.",
                               "OneOne",
                               "2.",
                               "Two",
                               "Between the items.",
                               "3.",
                               "Three",
                               "1.",
                               "Again",
                               "Dot",
                               "Chapter 2 Methods",
                               "(iv)",
                               "Fourth",
                               "(v)",
                               "Fifth"}));
    // the bullet is no digit or letter of the symbol font's private characters
    EXPECT_EQ(text.find("\xef\x82\xb7"), std::string::npos);
}

TEST(DocumentLists, odtListsCountAsTheirStylesSay)
{
    TempDir dir;
    const auto items = [](std::initializer_list<const char*> texts) {
        QByteArray out;
        for (const char* text : texts)
            out += QByteArray("<text:list-item><text:p>") + text + "</text:p></text:list-item>";
        return out;
    };
    writeOdt(dir / "in.odt",
             "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
             "style:num-format=\"I\" style:num-suffix=\".\"/><text:list-level-style-number text:level=\"2\" "
             "style:num-format=\"a\" style:num-suffix=\")\"/></text:list-style>"
             "<text:list-style style:name=\"L2\"><text:list-level-style-number text:level=\"1\" "
             "style:num-format=\"1\" style:num-suffix=\".\" text:start-value=\"5\"/><text:list-level-style-number "
             "text:level=\"2\" style:num-format=\"1\" style:num-suffix=\".\" text:display-levels=\"2\"/>"
             "</text:list-style>",
             "<text:list text:style-name=\"L1\"><text:list-item><text:p>Alpha</text:p><text:list>" +
                 items({"Beta", "Gamma"}) +
                 "</text:list><text:p>More of alpha.</text:p></text:list-item><text:list-item><text:p>Delta</text:p>"
                 "<text:list>" +
                 items({"Epsilon"}) + "</text:list></text:list-item></text:list>" +
                 "<text:list text:style-name=\"L2\"><text:list-item><text:p>Five</text:p><text:list>" +
                 items({"FiveOne", "FiveTwo"}) + "</text:list></text:list-item>" + items({"Six"}) + "</text:list>");
    DocumentConverter::convert(dir / "in.odt", OutputFormat::pdf, dir / "out.pdf");
    const std::string text = pdfText(dir / "out.pdf");
    EXPECT_TRUE(inOrder(text, {"I.", "Alpha", "a)", "Beta", "b)", "Gamma", "More of alpha.", "II.", "Delta", "a)",
                               "Epsilon", "5. Five", "5.1. FiveOne", "5.2. FiveTwo", "6. Six"}));
    EXPECT_EQ(text.find("III."), std::string::npos) << "an item's second paragraph has no label\n" << text;
}

TEST(DocumentNotes, rtfEndnotesAndShapeText)
{
    TempDir dir;
    writeFile(dir / "in.rtf", "{\\rtf1\\ansi Body{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} A footnote.} words"
                              "{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} An endnote.} and more"
                              "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Another footnote.}."
                              "{\\shp{\\*\\shpinst{\\sp{\\sn wzName}{\\sv Box}}{\\shptxt Boxed words\\par}}"
                              "{\\shprslt Fallback words}}\\par}");
    const std::string plain = DocumentConverter::load(dir / "in.rtf").plainText();
    EXPECT_TRUE(inOrder(
        plain, {"Body1 wordsi and more2.", "Boxed words", "1 A footnote.", "2 Another footnote.", "i An endnote."}))
        << plain;
    for (const char* gone : {"Box\n", "Fallback"})
        EXPECT_EQ(plain.find(gone), std::string::npos) << gone << "\n" << plain;
}

// --- Fields and tracked changes --------------------------------------------------------------------------------

TEST(DocumentFields, fieldsShowTheirLastResultAndTrackedChangesAreAccepted)
{
    TempDir dir;
    writeDocx(dir / "in.docx",
              "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/>"
              "</w:r><w:r><w:instrText xml:space=\"preserve\"> REF _Ref1 \\h </w:instrText></w:r><w:r><w:fldChar "
              "w:fldCharType=\"separate\"/></w:r><w:r><w:t>Section Two</w:t></w:r><w:r><w:fldChar "
              "w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> on page </w:t></w:r><w:fldSimple "
              "w:instr=\" PAGEREF _Ref1 \"><w:r><w:t>7</w:t></w:r></w:fldSimple><w:r><w:t>.</w:t></w:r></w:p>"
              "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>Linked words</w:t></w:r></w:hyperlink><w:ins><w:r><w:t "
              "xml:space=\"preserve\"> inserted words</w:t></w:r></w:ins><w:del><w:r><w:delText> deleted "
              "words</w:delText></w:r></w:del><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden words</w:t></w:r></w:p>");
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    const std::string text = pdfText(dir / "out.pdf");
    EXPECT_TRUE(inOrder(text, {"See Section Two on page 7.", "Linked words inserted words"}));
    for (const char* gone : {"REF", "PAGEREF", "deleted", "hidden", "Error!"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
}

// --- Strict OOXML and what cannot be read ----------------------------------------------------------------------

TEST(DocumentStrict, strictNamespacesReadLikeTransitional)
{
    TempDir dir;
    writeDocx(dir / "in.docx",
              paragraph("Strict heading", "<w:pStyle w:val=\"Heading1\"/>") + paragraph("Strict body text.") + "<w:p>" +
                  drawing("rId2", 72, 36, false) + "</w:p>",
              {{QStringLiteral("styles.xml"),
                partXml("w:styles",
                        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                        "<w:rPr><w:b/></w:rPr></w:style>",
                        strict),
                QStringLiteral("styles")},
               {QStringLiteral("media/p.png"), pictureBytes(40, 20, "PNG", Qt::red), QStringLiteral("image")}},
              strict);
    const StyledText text = DocumentConverter::load(dir / "in.docx");
    const QTextDocument& document = qtDocument(text);
    EXPECT_EQ(document.begin().text(), QStringLiteral("Strict heading"));
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 1);
    EXPECT_NE(text.plainText().find("Strict body text."), std::string::npos);
    EXPECT_EQ(pictureWidths(text).size(), 1u); // through a relationship id of the strict namespace
}

TEST(DocumentStrict, aMainPartWithoutABodyIsRefusedNotABlankPage)
{
    TempDir dir;
    const QByteArray other = "<?xml version=\"1.0\"?><x:document xmlns:x=\"urn:example:unknown\"><x:body><x:p>"
                             "text</x:p></x:body></x:document>";
    writeBytes(dir / "in.docx", ZipPackage::write({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                                   {QStringLiteral("word/document.xml"), other}}));
    try {
        DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
        FAIL() << "converted";
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Couldn't read this document");
    }
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

/// The sentence a conversion of `file` to PDF fails with, or "" when it succeeds.
std::string failure(const fs::path& file)
{
    try {
        DocumentConverter::convert(file, OutputFormat::pdf, file.string() + ".pdf");
    } catch (const ConvertError& error) {
        return error.what();
    }
    return {};
}

TEST(DocumentUnreadable, onlyAPasswordIsNamedAsTheReason)
{
    TempDir dir;
    writeEncryptedPackage(dir / "locked.docx");
    writeBytes(
        dir / "locked.odt",
        ZipPackage::write({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                           {QStringLiteral("META-INF/manifest.xml"),
                            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
                            "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry>"
                            "</manifest:manifest>"},
                           {QStringLiteral("content.xml"), "\x13\x88 encrypted bytes"}},
                          {QStringLiteral("mimetype")}));
    writeFile(dir / "cut.rtf", "{\\rtf1\\ansi {\\b unclosed");
    EXPECT_EQ(failure(dir / "locked.docx"), "This document is password protected");
    EXPECT_EQ(failure(dir / "locked.odt"), "This document is password protected");
    EXPECT_EQ(failure(dir / "cut.rtf"), "Couldn't read this document");
}

TEST(DocumentUnreadable, validButUnusualDocumentsAreRead)
{
    TempDir dir;
    // an ODT package whose type only its manifest names (the mimetype entry is optional)
    writeBytes(dir / "manifest.odt",
               ZipPackage::write(
                   {{QStringLiteral("META-INF/manifest.xml"),
                     "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                     "<manifest:file-entry manifest:full-path=\"/\" "
                     "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/></manifest:manifest>"},
                    {QStringLiteral("content.xml"),
                     "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                     "<text:section><text:p>Inside a section.</text:p></text:section></office:text></office:body>"
                     "</office:document-content>"}}));
    // an RTF table with a table nested in a cell, as word processors write it
    writeFile(dir / "nested.rtf",
              "{\\rtf1\\ansi\\pard\\plain Before\\par\n"
              "\\trowd\\cellx4428\\cellx8856\\pard\\plain\\intbl\\itap1 Outer cell\\par\n"
              "\\pard\\plain\\itap2 Inner one\\nestcell{\\nonesttables\\par}Inner two\\nestcell{\\nonesttables\\par}"
              "\\pard\\plain\\intbl\\itap2{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}"
              "{\\nonesttables\\par}\n\\pard\\plain\\intbl\\itap1\\cell Last cell\\cell\\pard\\plain\\intbl\\itap1"
              "{\\trowd\\cellx4428\\cellx8856\\row}\n\\pard\\plain After\\par}");
    EXPECT_NE(DocumentConverter::load(dir / "manifest.odt").plainText().find("Inside a section."), std::string::npos);
    const std::string nested = DocumentConverter::load(dir / "nested.rtf").plainText();
    for (const char* word : {"Before", "Outer cell", "Inner one", "Inner two", "Last cell", "After"})
        EXPECT_NE(nested.find(word), std::string::npos) << word << "\n" << nested;
    EXPECT_EQ(nested.find("\n\n\n"), std::string::npos) << "text for readers without nested tables\n" << nested;
}

// --- Scripts ----------------------------------------------------------------------------------------------------

TEST(DocumentScripts, cjkArabicAndHebrewAreDrawnAndKeptInTheTextLayer)
{
    TempDir dir;
    const char* samples[] = {"\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\xa8\xe3\x81\x8b\xe3\x81\xaa", // 漢字とかな
                             "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4",                         // 한국어
                             "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",                     // مرحبا
                             "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"};                            // שלום
    QByteArray body;
    for (const char* sample : samples)
        body += paragraph(sample);
    writeDocx(dir / "in.docx", body);
    DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
    // poppler gives Arabic letters in their joined forms: compared after compatibility normalisation, without
    // the direction marks it adds
    QString text = QString::fromStdString(pdfText(dir / "out.pdf")).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
    for (const char* sample : samples)
        EXPECT_TRUE(text.contains(QString::fromUtf8(sample))) << sample << "\n" << text.toStdString();
    // drawn with glyphs of a font that has them, not boxes of the body font
    std::string fonts;
    ASSERT_EQ(runCommand("pdffonts " + shellQuote((dir / "out.pdf").string()), &fonts), 0);
    EXPECT_NE(fonts.find("CJK"), std::string::npos) << fonts;
}

} // namespace
} // namespace morphlane
