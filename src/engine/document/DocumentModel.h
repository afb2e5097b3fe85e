#pragma once
// The intermediate form the format readers fill: paragraphs with formatted runs, lists and tables. One
// builder turns it into a Qt text document, so every reader shares the same list and table handling.

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextListFormat>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QTextDocument;

namespace morphlane::DocumentModel {

/// Block margins and fixed line heights are given in CSS pixels (1/96 inch): the text layout scales them to the
/// resolution of the device it lays out for (a PDF page at 72 dpi: 0.75 point each).
constexpr double cssPixelsPerPoint = 96.0 / 72.0;

/// A picture as the document stores it: the encoded image (PNG, JPEG, GIF, BMP …) and its size on the page.
struct Picture {
    QByteArray data;
    double width = 0; // points
    double height = 0;
};

struct Run {
    QString text; // may hold QChar::LineSeparator for a line break inside the paragraph
    QTextCharFormat format;
    std::shared_ptr<const Picture> picture; // set for a picture; the text is then unused
};

struct ListRef {
    QString key;   // paragraphs with the same key and level belong to one list
    int level = 0; // 0 = outermost
    bool ordered = false;
    /// The label's form when the format says more than ordered or not: numbering style and the text around the
    /// number (the first item is number 1).
    std::optional<QTextListFormat::Style> style;
    QString prefix;
    QString suffix = QStringLiteral(".");
};

struct Paragraph {
    QTextBlockFormat format;    // alignment, heading level
    QTextCharFormat charFormat; // the paragraph's own character format (empty paragraphs keep their size)
    std::vector<Run> runs;
    std::optional<ListRef> list;
};

struct Table;

/// A paragraph or a table.
struct Block {
    Paragraph paragraph;
    std::shared_ptr<Table> table; // set for a table; the paragraph is then unused
};

struct Cell {
    std::vector<Block> blocks;
    int columnSpan = 1;
    int rowSpan = 1;
    bool covered = false;  // a grid position taken by a span from the left or from above
    int verticalMerge = 0; // as read: 1 starts a vertical merge, 2 continues the one above
};

/// Every row lists its grid positions from the left, covered ones included.
struct Table {
    std::vector<std::vector<Cell>> rows;
    int headerRows = 0; // rows at the top repeated on every page the table goes on to
    // Where given, the table spans the text width and each column has this share of it (they add up to 1).
    std::vector<double> columnShares;
};

/// Thrown by a reader for a document locked by a password: the one failure the user can mend (by saving it
/// without the password), so it is named.
class PasswordProtected final : public std::runtime_error {
public:
    PasswordProtected()
        : std::runtime_error("document: password protected")
    {
    }
};

/// What one document may hold. A few kilobytes can describe far more (a zip entry inflates, a table's grid is
/// its widest row times its rows, a nested table is laid out again for each level around it), so every reader
/// stops at these bounds instead of working for minutes; up to them, reading and laying out is linear.
namespace limits {
constexpr qsizetype maxCharacters = 8'000'000; // over 2500 pages of plain text
constexpr qsizetype maxParagraphs = 100'000;   // paragraphs, lines of Markdown and plain text: over 2000 pages
constexpr qsizetype maxRuns = 1'000'000;       // formatted runs
constexpr qsizetype maxTableCells = 250'000;   // grid positions of all tables together
constexpr int maxTableDepth = 6;               // tables inside table cells inside …
constexpr std::size_t maxSections = 500;       // page setups: later sections go on the last one's pages
} // namespace limits

/// Throws std::runtime_error when `blocks` hold more than the limits allow.
void checkLimits(const std::vector<Block>& blocks);

/// Throws std::runtime_error when plain `text` (Markdown before its styling) passes the limits: characters, or
/// lines, each of which becomes a paragraph.
void checkLimits(const QString& text);

/// The character a Windows-1252 byte stands for (U+FFFD for the five bytes it leaves undefined).
QChar fromWindows1252(unsigned char byte);

/// Appends a run to the paragraph, joining it to the last run when the format is the same.
void append(Paragraph& paragraph, const QString& text, const QTextCharFormat& format);

/// The room a header or footer takes from the text area where the page's margins do not hold it: the larger of
/// `minimum` and its text's height plus `spacing` from the body text; with `dynamic` spacing the spacing gives
/// way to the text first (the larger of `minimum` and the text's height).
struct FurnitureRoom {
    double minimum = 0;
    double spacing = 0;
    bool dynamic = false;
};

/// The page a word processor lays the text on: its size and margins, and the paragraphs of its headers and
/// footers. Lengths in points.
struct PageSetup {
    enum Kind { others, first, even };
    double width = 612;
    double height = 792;
    double top = 54, right = 54, bottom = 54, left = 54;
    double header = 36, footer = 36; // from the page's edge to the header's top and the footer's bottom
    std::vector<Block> headers[3];   // by Kind
    std::vector<Block> footers[3];
    bool titlePage = false;  // the first page has a header and footer of its own
    bool evenAndOdd = false; // even pages have a header and footer of their own
    /// Where the margins hold neither header nor footer (ODF's pages): the text area gives each its room; and a
    /// page that the text begins (the section's first, or one after a page break) keeps its first paragraph's
    /// space above.
    bool roomInArea = false;
    FurnitureRoom headerRoom, footerRoom;
};

/// Marks in header and footer text that stand for the page's number and the number of pages.
constexpr char16_t pageNumberMark = 0xE000;
constexpr char16_t pageCountMark = 0xE001;

/// Keeps `setup` with `document` (as child objects), for the PDF writer to lay the pages out with.
void setPageSetup(QTextDocument& document, const PageSetup& setup);

/// What the PDF writer reads back: the page geometry and the header and footer documents (null where there is
/// none), owned by `document`.
struct PageLayout {
    double width = 612, height = 792;
    double top = 54, right = 54, bottom = 54, left = 54;
    double header = 36, footer = 36;
    QTextDocument* headers[3] = {};
    QTextDocument* footers[3] = {};
    bool titlePage = false;
    bool evenAndOdd = false;
    bool roomInArea = false;
    FurnitureRoom headerRoom, footerRoom;
};
PageLayout pageLayout(const QTextDocument& document);

/// Gives `to` (a clone of `from`) the page setup of `from`, its sections' included.
void copyPageSetup(const QTextDocument& from, QTextDocument& to);

/// Top-level blocks laid on pages of one setup: from `firstBlock` up to the next section's first block.
struct Section {
    std::size_t firstBlock = 0;
    PageSetup page;
};

/// Whether two pages have the same size and margins.
bool samePageGeometry(const PageSetup& a, const PageSetup& b);

/// Fills `document` with `blocks` as build() does and keeps the page setup of each section with it: `sections`
/// in the order of their first blocks, the first at 0. The document's own page setup is the first section's
/// (what writers of one page setup use); with more than one section, each is also kept as a document of its
/// own for the PDF writer to lay out on its pages, which begin on a page of their own.
void build(const std::vector<Block>& blocks, std::vector<Section> sections, QTextDocument& document);

/// The sections of `document` each as a document with its page setup, in order; empty when the whole document
/// has one page setup.
std::vector<QTextDocument*> sectionDocuments(const QTextDocument& document);

/// The largest picture a document may place: the text area of a Letter page with its margins, in points.
constexpr double maxPictureWidth = 504;
constexpr double maxPictureHeight = 684;

/// Appends the picture held in `data` at `width` × `height` points (its own size at 96 dpi where either is 0 or
/// less), scaled down to fit the text area. Does nothing when the bytes are no image the text system can draw
/// (a Windows metafile, a damaged file) or the image is too large to decode.
void appendPicture(Paragraph& paragraph, const QByteArray& data, double width, double height,
                   const QTextCharFormat& format);

/// Footnotes, which the PDF writer sets at the foot of the page that shows their marks: every paragraph of
/// footnote n (from 1) has this property set to n in its block format, the blank paragraph that parts the text
/// from the footnotes has it set to 0, and the note's mark in the text has n in its character format.
constexpr int footnoteProperty = QTextFormat::UserProperty + 20;

/// Gives the paragraphs of `note` (table cells' included) footnote number `number` (0 for the blank paragraph
/// before the notes).
void setFootnote(std::vector<Block>& note, int number);
void setFootnote(Block& block, int number);

/// The number of a footnote or endnote as its mark shows it: 1, 2, 3 for footnotes; i, ii, iii for endnotes.
QString noteMark(int number, bool endnote);

/// Roman numerals (1–3999; other numbers in decimal) and letters (a … z, aa …) as list labels write them.
QString romanNumeral(int number, bool upper);
QString alphabeticNumeral(int number, bool upper);

/// Sets the row span of every cell that starts a vertical merge to cover the continuing cells below it in
/// the same grid column, and marks those as covered.
void resolveVerticalMerges(Table& table);

/// Fills `document` (replacing its content) with `blocks`, in one edit: the text is laid out once, when it is
/// first drawn, not after every run. Throws std::runtime_error when the blocks pass the limits.
void build(const std::vector<Block>& blocks, QTextDocument& document);

/// The heading level (1–6) a style name stands for ("Heading 2", "heading2", "Heading_20_2"), else 0.
int headingLevelOfStyleName(const QString& name);

} // namespace morphlane::DocumentModel
