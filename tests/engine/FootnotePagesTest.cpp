// Footnotes at the foot of the page that shows their marks: the page cutting on its own (lines, notes, breaks as
// spans), and PDFs of DOCX, ODT and RTF documents made here, each note looked for on its mark's page and every
// word of the text counted once.
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "document/PageFlow.h"
#include "engine/DocumentConverter.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;
using PageFlow::Span;

// --- Cutting a column into pages ---------------------------------------------------------------------------------

/// `count` lines of `height` one under the other from `top`.
std::vector<Span> lines(double top, int count, double height)
{
    std::vector<Span> out;
    for (int i = 0; i < count; ++i)
        out.push_back({top + i * height, top + (i + 1) * height});
    return out;
}

/// Whether a cut at `y` goes through one of `lines`.
bool cutsThrough(const std::vector<Span>& lines, double y)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const Span& line) { return line.top < y - 0.01 && line.bottom > y + 0.01; });
}

/// Checks what every plan must hold: the body's slices follow each other from 0 to its end without a gap, each
/// page holds its text and notes, and every note's slices follow each other, in order, each note whole.
void expectSoundPlan(const std::vector<PageFlow::Page>& pages, const PageFlow::Body& body, const PageFlow::Notes& notes,
                     double pageHeight, double separator)
{
    ASSERT_FALSE(pages.empty());
    double at = 0;
    std::vector<Span> placed;
    for (const PageFlow::Page& page : pages) {
        EXPECT_NEAR(page.body.top, at, 1e-9);
        at = page.body.bottom;
        double height = page.body.height();
        for (const Span& slice : page.notes) {
            height += slice.height();
            placed.push_back(slice);
        }
        if (!page.notes.empty())
            height += separator;
        EXPECT_LE(height, pageHeight + 0.02);
    }
    EXPECT_NEAR(at, body.height, 1e-9);
    // the notes' slices, joined, are the notes in order
    double y = notes.notes.empty() ? 0 : notes.notes.front().top;
    for (const Span& slice : placed) {
        EXPECT_NEAR(slice.top, y, 1e-9);
        y = slice.bottom;
    }
    if (!notes.notes.empty()) {
        EXPECT_NEAR(y, notes.notes.back().bottom, 1e-9);
    }
}

TEST(PageFlow, cutsFallBetweenLinesAndKeepRoomForTheNotesOfThePage)
{
    struct Case {
        const char* name;
        PageFlow::Body body;
        PageFlow::Notes notes;
        double pageHeight;
        std::vector<std::pair<double, double>> bodies; // expected body slice of each page
        std::vector<int> notesPerPage;                 // slices of notes on each page
        std::vector<bool> headers = {};                // pages that repeat header rows (none when empty)
    };
    // Two table cells side by side, one with lines twice as tall: the only cuts are where lines of both end.
    PageFlow::Body cells{100, lines(0, 10, 10), {}, {}};
    for (const Span& line : lines(0, 5, 20))
        cells.lines.push_back(line);
    const std::vector<Case> cases = {
        {"lines without notes", {120, lines(0, 12, 10), {}, {}}, {}, 55, {{0, 50}, {50, 100}, {100, 120}}, {0, 0, 0}},
        {"cells side by side", cells, {}, 55, {{0, 40}, {40, 80}, {80, 100}}, {0, 0, 0}},
        // a mark on the fifth line (y 40) brings a note of 20: with the separator of 5 the page holds 30 of text
        {"a note pushes its line on",
         {100, lines(0, 10, 10), {}, {{40, 0}}},
         {{{0, 20}}, lines(0, 2, 10)},
         55,
         {{0, 40}, {40, 70}, {70, 100}},
         {0, 1, 0}},
        // a note taller than the page: its first line beside its mark, the rest at the foot of the pages after
        {"a long note goes on",
         {30, lines(0, 3, 10), {}, {{0, 0}}},
         {{{0, 120}}, lines(0, 12, 10)},
         55,
         {{0, 10}, {10, 20}, {20, 30}},
         {1, 1, 1}},
        {"a line taller than the page is cut",
         {130, {{0, 130}}, {}, {}},
         {},
         50,
         {{0, 50}, {50, 100}, {100, 130}},
         {0, 0, 0}},
        // empty space is cut anywhere: the first page ends where its note leaves room
        {"a gap between lines",
         {310, {{0, 10}, {300, 310}}, {}, {{0, 0}}},
         {{{0, 30}}, lines(0, 3, 10)},
         100,
         {{0, 65}, {65, 165}, {165, 265}, {265, 310}},
         {1, 0, 0, 0}},
        // a table of 12 lines from 10 to 135 (its border below the last), its header row the first: repeated on the
        // pages that go on with its rows; the space below its last line ends the last page
        {"header rows",
         {145, lines(10, 12, 10), {}, {}, {{{10, 135}, {10, 20}}}},
         {},
         55,
         {{0, 50}, {50, 90}, {90, 145}},
         {0, 0, 0},
         {false, true, true}},
        // the page would end right below the header row: the table begins on the next page
        {"header rows kept with the first rows",
         {100, lines(0, 10, 10), {}, {}, {{{40, 100}, {40, 50}}}},
         {},
         55,
         {{0, 40}, {40, 90}, {90, 100}},
         {0, 0, 0},
         {false, false, true}},
        {"a page break", {60, lines(0, 6, 10), {20}, {}}, {}, 55, {{0, 20}, {20, 60}}, {0, 0}},
        {"two marks of one note",
         {40, lines(0, 4, 10), {}, {{0, 0}, {30, 0}}},
         {{{0, 10}}, lines(0, 1, 10)},
         100,
         {{0, 40}},
         {1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto pages = PageFlow::paginate(test.body, test.notes, test.pageHeight, 5, 100);
        expectSoundPlan(pages, test.body, test.notes, test.pageHeight, 5);
        ASSERT_EQ(pages.size(), test.bodies.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const bool repeated = !test.headers.empty() && test.headers[i];
            EXPECT_EQ(pages[i].header.has_value(), repeated) << "page " << i;
            EXPECT_DOUBLE_EQ(pages[i].body.top, test.bodies[i].first) << "page " << i;
            EXPECT_DOUBLE_EQ(pages[i].body.bottom, test.bodies[i].second) << "page " << i;
            EXPECT_EQ(static_cast<int>(pages[i].notes.size()), test.notesPerPage[i]) << "page " << i;
            if (pages[i].body.height() < test.pageHeight) {
                EXPECT_FALSE(cutsThrough(test.body.lines, pages[i].body.bottom)) << "page " << i;
            }
        }
    }
}

TEST(PageFlow, everyNoteIsOnThePageOfItsMarkAndNothingIsLost)
{
    // Forty lines with a mark on every third, notes of one to four lines, pages of 12 lines' height.
    PageFlow::Body body{400, lines(0, 40, 10), {}, {}};
    PageFlow::Notes notes;
    double y = 0;
    for (int line = 0, note = 0; line < 40; line += 3, ++note) {
        body.marks.push_back({line * 10.0, note});
        const int height = 1 + note % 4;
        notes.notes.push_back({y, y + height * 8});
        for (const Span& noteLine : lines(y, height, 8))
            notes.lines.push_back(noteLine);
        y += height * 8;
    }
    const auto pages = PageFlow::paginate(body, notes, 120, 6, 100);
    expectSoundPlan(pages, body, notes, 120, 6);
    for (const PageFlow::Mark& mark : body.marks) {
        const auto page = std::find_if(pages.begin(), pages.end(), [&](const PageFlow::Page& page) {
            return mark.y >= page.body.top && mark.y < page.body.bottom;
        });
        ASSERT_NE(page, pages.end());
        const Span& note = notes.notes[static_cast<std::size_t>(mark.note)];
        EXPECT_TRUE(std::any_of(page->notes.begin(), page->notes.end(),
                                [&](const Span& slice) { return slice.top == note.top; }))
            << "note " << mark.note << " not on the page of its mark";
    }
    EXPECT_EQ(PageFlow::paginate(body, notes, 120, 6, 2).size(), 2u);
}

TEST(PageFlow, pagesOfDifferentHeightsEachTakeWhatFits)
{
    // Thirty lines of 10 on a first page of 45 and then pages of 100 and 70 in turn; a break before line 20, and a
    // note of 16 on line 11, which does not fit below it on the second page and goes with its line to the third.
    PageFlow::Body body{300, lines(0, 30, 10), {200}, {{110, 0}}, {}};
    const PageFlow::Notes notes{{{0, 16}}, lines(0, 2, 8)};
    const auto heightOf = [](int page) { return page == 0 ? 45.0 : page % 2 == 1 ? 100.0 : 70.0; };
    const auto pages = PageFlow::paginate(body, notes, heightOf, 6, 100);
    const std::vector<std::pair<double, double>> expected = {{0, 40},    {40, 110},  {110, 150},
                                                             {150, 200}, {200, 270}, {270, 300}};
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_DOUBLE_EQ(pages[i].body.top, expected[i].first) << "page " << i;
        EXPECT_DOUBLE_EQ(pages[i].body.bottom, expected[i].second) << "page " << i;
    }
    ASSERT_EQ(pages[2].notes.size(), 1u);
    EXPECT_DOUBLE_EQ(pages[2].notes[0].height(), 16);
}

// --- PDFs --------------------------------------------------------------------------------------------------------

/// A word of letters only, unique for `number`, starting with `prefix`: the marks' digits never join it, and
/// without "f", whose ligatures pdftotext gives as characters of their own.
std::string word(char prefix, int number)
{
    static const char letters[] = "abcdeghijklmnopqrstuvwxyz";
    std::string out(1, prefix);
    for (int i = 0; i < 3; ++i, number /= 25)
        out += letters[number % 25];
    return out;
}

/// `count` words from `first`.
std::string words(char prefix, int first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + word(prefix, first + i);
    return out;
}

/// How often each word of letters occurs in `text`.
std::map<std::string, int> wordCounts(const std::string& text)
{
    std::map<std::string, int> counts;
    static const std::regex letters("[a-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), letters); it != std::sregex_iterator(); ++it)
        ++counts[it->str()];
    return counts;
}

/// The page (from 0) of `pages` that holds `token` as a word, or -1.
int pageOf(const std::vector<std::string>& pages, const std::string& token)
{
    const std::regex whole("(^|[^a-z])" + token + "([^a-z]|$)");
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (std::regex_search(pages[i], whole))
            return static_cast<int>(i);
    return -1;
}

/// A note: the last word before its mark in the text, and its own words.
struct Note {
    std::string markedWord;
    std::string text;
};

/// Checks that every note's first word is on the page of its marked word, and that every word of `expected`
/// occurs exactly once in the PDF. Returns the pages' texts.
std::vector<std::string> expectNotesBesideTheirMarks(const fs::path& pdf, const std::vector<Note>& notes,
                                                     const std::string& expected)
{
    const std::vector<std::string> pages = pdfPageTexts(pdf);
    for (const Note& note : notes) {
        const std::string first = note.text.substr(0, note.text.find(' '));
        const int markPage = pageOf(pages, note.markedWord);
        EXPECT_GE(markPage, 0) << note.markedWord;
        EXPECT_EQ(pageOf(pages, first), markPage) << "note " << first << " of " << note.markedWord;
    }
    std::string all;
    for (const std::string& page : pages)
        all += page + "\n";
    const auto counts = wordCounts(all);
    for (const auto& [token, count] : wordCounts(expected)) {
        const auto found = counts.find(token);
        EXPECT_EQ(found == counts.end() ? 0 : found->second, count) << token;
    }
    return pages;
}

/// Markdown of `paragraphs` paragraphs of `length` words, each ending in a note of `noteLength` words.
std::string notedMarkdown(int paragraphs, int length, int noteLength, std::vector<Note>& notes, std::string& words_)
{
    std::string text, noteText;
    for (int i = 0; i < paragraphs; ++i) {
        const std::string body = words('b', i * length, length);
        notes.push_back({word('b', i * length + length - 1), words('n', i * noteLength, noteLength)});
        text += body + "[^" + std::to_string(i) + "]\n\n";
        noteText += "[^" + std::to_string(i) + "]: " + notes.back().text + "\n";
        words_ += body + " " + notes.back().text + " ";
    }
    return text + "\n" + noteText;
}

class FootnotesInEveryFormat : public ::testing::TestWithParam<const char*> {};

TEST_P(FootnotesInEveryFormat, manyNotesEachOnThePageOfItsMark)
{
    // Paragraphs of two lines, each with a note of two or three: marks fall at every height, the last lines of
    // pages among them, whose notes do not fit below them.
    TempDir dir;
    std::vector<Note> notes;
    std::string expected;
    writeFile(dir / "in.md", notedMarkdown(45, 24, 30, notes, expected));
    const fs::path source = dir / (std::string("in.") + GetParam());
    pandocConvert(dir / "in.md", source, "--standalone");
    DocumentConverter::convert(source, OutputFormat::pdf, dir / "out.pdf");
    const auto pages = expectNotesBesideTheirMarks(dir / "out.pdf", notes, expected);
    EXPECT_GE(pages.size(), 3u);
    // several notes share a page
    EXPECT_NE(pageOf(pages, notes[0].text.substr(0, 4)), pageOf(pages, notes.back().text.substr(0, 4)));
    EXPECT_EQ(pageOf(pages, notes[0].text.substr(0, 4)), pageOf(pages, notes[2].text.substr(0, 4)));
}

INSTANTIATE_TEST_SUITE_P(Formats, FootnotesInEveryFormat, ::testing::Values("docx", "odt", "rtf"),
                         [](const auto& info) { return std::string(info.param); });

TEST(FootnotePages, aParagraphAcrossPagesHasEveryWordOnce)
{
    // Cut by Qt's pages without notes, by ours with one: either way the line above a page's top stays off it.
    for (const bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "with a note" : "without notes");
        TempDir dir;
        std::string text = words('p', 0, 2500);
        writeFile(dir / "in.md", text + (noted ? "[^a]\n\n[^a]: " + words('n', 0, 10) + "\n" : "\n"));
        pandocConvert(dir / "in.md", dir / "in.docx");
        DocumentConverter::convert(dir / "in.docx", OutputFormat::pdf, dir / "out.pdf");
        const auto pages = expectNotesBesideTheirMarks(
            dir / "out.pdf", noted ? std::vector<Note>{{word('p', 2499), words('n', 0, 10)}} : std::vector<Note>{},
            text + " " + (noted ? words('n', 0, 10) : ""));
        EXPECT_GE(pages.size(), 3u);
    }
}

TEST(FootnotePages, aTableRowAcrossPagesHasEveryWordOnce)
{
    // One row whose two cells run over pages, the left one longer: cut by Qt's pages and by ours, each page's
    // top cuts through both cells' paragraphs, whose lines above it stay off the page. (The header row heads
    // every page.)
    for (const char* format : {"docx", "odt"})
        for (const bool noted : {false, true}) {
            SCOPED_TRACE(std::string(format) + (noted ? ", with a note" : ", without notes"));
            TempDir dir;
            const std::string left = words('l', 0, 1800), right = words('r', 0, 900);
            writeFile(dir / "in.md", words('p', 0, 40) + (noted ? "[^a]" : "") + "\n\n| Left | Right |\n|---|---|\n| " +
                                         left + " | " + right + " |\n" +
                                         (noted ? "\n[^a]: " + words('n', 0, 10) + "\n" : ""));
            const fs::path source = dir / (std::string("in.") + format);
            pandocConvert(dir / "in.md", source);
            DocumentConverter::convert(source, OutputFormat::pdf, dir / "out.pdf");
            const auto pages = expectNotesBesideTheirMarks(
                dir / "out.pdf", noted ? std::vector<Note>{{word('p', 39), words('n', 0, 10)}} : std::vector<Note>{},
                words('p', 0, 40) + " " + left + " " + right + " " + (noted ? words('n', 0, 10) : ""));
            EXPECT_GE(pages.size(), 3u);
            // both cells go on past the first page
            EXPECT_GE(pageOf(pages, word('l', 1799)), 2);
            EXPECT_GE(pageOf(pages, word('r', 899)), 1);
        }
}

TEST(FootnotePages, aTableThatEndsTheTextKeepsItsRows)
{
    TempDir dir;
    writeFile(dir / "in.md", "| Head | Other |\n|---|---|\n| " + word('c', 0) + "[^a] | " + word('c', 1) +
                                 " |\n\n[^a]: " + words('n', 0, 5) + "\n");
    for (const char* format : {"docx", "odt"}) {
        SCOPED_TRACE(format);
        const fs::path source = dir / (std::string("in.") + format);
        pandocConvert(dir / "in.md", source);
        DocumentConverter::convert(source, OutputFormat::pdf, dir / (std::string(format) + ".pdf"));
        expectNotesBesideTheirMarks(dir / (std::string(format) + ".pdf"), {{word('c', 0), words('n', 0, 5)}},
                                    "Head Other " + words('c', 0, 2) + " " + words('n', 0, 5));
    }
}

TEST(FootnotePages, notesInTableCellsAndALongNoteThatGoesOn)
{
    TempDir dir;
    std::vector<Note> notes;
    std::string expected = words('p', 0, 700) + " ";
    // most of a page of text first, so that the table's marks are found below it
    std::string markdown = words('p', 0, 700) + "\n\n| Head | Other |\n|---|---|\n";
    for (int row = 0; row < 6; ++row) {
        const std::string left = words('c', row * 2, 1), right = words('c', row * 2 + 1, 1);
        markdown += "| " + left + "[^r" + std::to_string(row) + "] | " + right + " |\n";
        notes.push_back({left, words('n', row * 12, 12)});
        expected += left + " " + right + " " + notes.back().text + " ";
    }
    // a note of some two pages
    markdown += "\nClosing" + std::string(" ") + words('z', 0, 3) + "[^long]\n\n";
    notes.push_back({word('z', 2), words('l', 0, 1400)});
    expected += words('z', 0, 3) + " " + notes.back().text + " ";
    for (int row = 0; row < 6; ++row)
        markdown += "[^r" + std::to_string(row) + "]: " + notes[static_cast<std::size_t>(row)].text + "\n";
    markdown += "[^long]: " + notes.back().text + "\n";
    writeFile(dir / "in.md", markdown);
    for (const char* format : {"docx", "odt"}) {
        SCOPED_TRACE(format);
        const fs::path source = dir / (std::string("in.") + format);
        pandocConvert(dir / "in.md", source);
        DocumentConverter::convert(source, OutputFormat::pdf, dir / "out.pdf");
        const auto pages = expectNotesBesideTheirMarks(dir / "out.pdf", notes, expected);
        // the long note ends pages after its mark, with nothing of the text below its continuation
        const int mark = pageOf(pages, word('z', 2));
        EXPECT_GE(pageOf(pages, word('l', 1399)), mark + 1);
        // the header row heads every page with rows of the table, and only those
        std::set<int> rowPages;
        for (int cell = 0; cell < 12; ++cell)
            rowPages.insert(pageOf(pages, word('c', cell)));
        for (std::size_t page = 0; page < pages.size(); ++page)
            EXPECT_EQ(pages[page].find("Head") != std::string::npos, rowPages.count(static_cast<int>(page)) == 1)
                << "page " << page;
    }
}

TEST(FootnotePages, pageBreaksSectionsAndEndnotesKeepTheirPlaces)
{
    TempDir dir;
    // Letter portrait, then a landscape section; a page break inside each; an endnote at the very end.
    std::string rtf = "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";
    const auto note = [](const std::string& text, bool endnote = false) {
        return "{\\super\\chftn}{\\footnote" + std::string(endnote ? "\\ftnalt" : "") + "\\pard{\\super\\chftn} " +
               text + "}";
    };
    rtf += words('a', 0, 20) + note(words('n', 0, 8)) + "\\par\\page " + words('a', 20, 20) + note(words('n', 10, 8)) +
           "\\par\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 " + words('a', 40, 20) + note(words('n', 20, 8)) +
           "\\par\\page " + words('a', 60, 20) + note(words('n', 30, 8)) + note(words('e', 0, 6), true) + "\\par}";
    writeFile(dir / "in.rtf", rtf);
    DocumentConverter::convert(dir / "in.rtf", OutputFormat::pdf, dir / "out.pdf");
    const std::vector<Note> notes = {{word('a', 19), words('n', 0, 8)},
                                     {word('a', 39), words('n', 10, 8)},
                                     {word('a', 59), words('n', 20, 8)},
                                     {word('a', 79), words('n', 30, 8)}};
    std::string expected = words('a', 0, 80) + " " + words('e', 0, 6);
    for (const Note& each : notes)
        expected += " " + each.text;
    const auto pages = expectNotesBesideTheirMarks(dir / "out.pdf", notes, expected);
    ASSERT_EQ(pages.size(), 4u);
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(pageOf(pages, word('a', page * 20)), page);
    // the endnote stays after the text, on the last page, below its last paragraph
    EXPECT_EQ(pageOf(pages, word('e', 0)), 3);
    std::string sizes;
    ASSERT_EQ(runCommand("pdfinfo -f 1 -l 4 " + shellQuote((dir / "out.pdf").string()), &sizes), 0);
    for (const char* size : {"612 x 792", "792 x 612"})
        EXPECT_NE(sizes.find(size), std::string::npos) << sizes;
}

} // namespace
} // namespace morphlane
