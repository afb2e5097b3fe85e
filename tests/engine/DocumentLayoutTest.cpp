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

/// The top of every word on the first page of `pdf`, by word (the first of equal words).
std::map<std::string, double> wordTops(const fs::path& pdf)
{
    const std::string boxes = pdfText(pdf, "-bbox -f 1 -l 1");
    const std::regex word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    std::map<std::string, double> tops;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        tops.emplace((*it)[2], std::stod((*it)[1]));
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
