#pragma once
// The intermediate form the format readers fill: paragraphs with formatted runs, lists and tables. One
// builder turns it into a Qt text document, so every reader shares the same list and table handling.

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

namespace morphlane::DocumentModel {

/// Block margins and fixed line heights are given in CSS pixels (1/96 inch): the text layout scales them to the
/// resolution of the device it lays out for (a PDF page at 72 dpi: 0.75 point each).
constexpr double cssPixelsPerPoint = 96.0 / 72.0;

struct Run {
    QString text; // may hold QChar::LineSeparator for a line break inside the paragraph
    QTextCharFormat format;
};

struct ListRef {
    QString key;   // paragraphs with the same key and level belong to one list
    int level = 0; // 0 = outermost
    bool ordered = false;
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

/// Sets the row span of every cell that starts a vertical merge to cover the continuing cells below it in
/// the same grid column, and marks those as covered.
void resolveVerticalMerges(Table& table);

/// Fills `document` (replacing its content) with `blocks`, in one edit: the text is laid out once, when it is
/// first drawn, not after every run. Throws std::runtime_error when the blocks pass the limits.
void build(const std::vector<Block>& blocks, QTextDocument& document);

/// The heading level (1–6) a style name stands for ("Heading 2", "heading2", "Heading_20_2"), else 0.
int headingLevelOfStyleName(const QString& name);

} // namespace morphlane::DocumentModel
