#include "document/FootnotePages.h"

#include "document/DocumentModel.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>

namespace morphlane::FootnotePages {

namespace {

using DocumentModel::footnoteProperty;

/// The footnote number a block belongs to (0 for the blank paragraph before the notes), or -1.
int noteOf(const QTextBlock& block)
{
    const QVariant number = block.blockFormat().property(footnoteProperty);
    return number.isValid() ? number.toInt() : -1;
}

/// The position where the outermost table holding `position` starts, or `position` outside tables.
int outsideTablesBefore(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    while (QTextTable* table = cursor.currentTable()) {
        position = table->firstPosition() - 1;
        cursor.setPosition(position);
    }
    return position;
}

/// The position just after the outermost table holding `position`, or `position` outside tables.
int outsideTablesAfter(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    while (QTextTable* table = cursor.currentTable()) {
        position = table->lastPosition() + 1;
        cursor.setPosition(position);
    }
    return position;
}

void removeRange(QTextDocument& document, int from, int to)
{
    if (to <= from)
        return;
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

/// Calls `found` with the position and note number of every footnote mark in `part`.
template <typename Found> void forEachMark(const QTextDocument& part, Found found)
{
    for (QTextBlock block = part.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QVariant number = it.fragment().charFormat().property(footnoteProperty);
            if (number.isValid())
                found(block, it.fragment().position(), number.toInt());
        }
}

/// The factor the layout scales lengths in CSS pixels by for the device it lays out for.
double scalingOf(const QAbstractTextDocumentLayout& layout)
{
    const QPaintDevice* device = layout.paintDevice();
    return device ? device->logicalDpiY() / 96.0 : 1.0;
}

/// The room `line` takes in a paragraph of `format` whose top is at `blockTop`.
PageFlow::Span roomOf(const QTextBlockFormat& format, const QTextLine& line, double blockTop, double scaling)
{
    const double top = blockTop + line.y();
    if (format.lineHeightType() != QTextBlockFormat::FixedHeight)
        return {top, top + line.height()};
    // The layout sets lines of a fixed height that far apart from the paragraph's top, the glyph box of each
    // placed so that its baseline falls about four fifths of the way down the line's room. The height is in CSS
    // pixels, scaled to the device the text is laid out for, in the layout's 1/64 units (cut off there, as the
    // layout converts it). A line that the layout moved down to a page of its own is placed by its baseline alone.
    const double height = std::trunc(format.lineHeight() * scaling * 64) / 64;
    const double byBaseline = top + line.ascent() + std::max(line.leading(), 0.0) - height * 4 / 5;
    const double inTurn = blockTop + line.lineNumber() * height;
    const double room = std::abs(byBaseline - inTurn) < 0.25 ? inTurn : byBaseline;
    return {room, room + height};
}

/// Every line of `document`'s layout, from the top of the document.
std::vector<PageFlow::Span> linesOf(QTextDocument& document)
{
    std::vector<PageFlow::Span> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::vector<PageFlow::Span> rooms = lineRooms(block);
        lines.insert(lines.end(), rooms.begin(), rooms.end());
    }
    return lines;
}

/// Where the header rows of `table` end, when it has some and rows below them.
std::optional<double> headerRows(QTextTable& table, QAbstractTextDocumentLayout* layout)
{
    const int rows = table.format().headerRowCount();
    if (rows <= 0 || rows >= table.rows())
        return std::nullopt;
    std::optional<double> bottom;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(rows, column);
        if (!cell.isValid() || cell.row() != rows)
            continue; // covered by a cell from above
        const double padding = std::max(cell.format().toTableCellFormat().topPadding(), table.format().cellPadding());
        const double top = layout->blockBoundingRect(cell.firstCursorPosition().block()).top() - padding;
        bottom = bottom ? std::min(*bottom, top) : top;
    }
    return bottom;
}

/// The bottom of the lowest line in `table` (its frame reaches further, past where the next paragraph begins).
double linesBottom(QTextDocument& document, const QTextTable& table, QAbstractTextDocumentLayout* layout)
{
    double bottom = 0;
    for (QTextBlock block = document.findBlock(table.firstPosition());
         block.isValid() && block.position() <= table.lastPosition(); block = block.next())
        bottom = std::max(bottom, layout->blockBoundingRect(block).bottom());
    return bottom;
}

} // namespace

PageFlow::Span lineRoom(const QTextBlock& block, const QTextLine& line)
{
    QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
    return roomOf(block.blockFormat(), line, layout->blockBoundingRect(block).top(), scalingOf(*layout));
}

std::vector<PageFlow::Span> lineRooms(const QTextBlock& block)
{
    std::vector<PageFlow::Span> rooms;
    const QTextLayout* text = block.layout();
    if (!text)
        return rooms;
    QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
    const QTextBlockFormat format = block.blockFormat();
    const double top = layout->blockBoundingRect(block).top(), scaling = scalingOf(*layout);
    for (int i = 0; i < text->lineCount(); ++i)
        rooms.push_back(roomOf(format, text->lineAt(i), top, scaling));
    return rooms;
}

double ownSpaceTop(const QTextBlock& block)
{
    QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
    const double top = block.layout() && block.layout()->lineCount() > 0
                           ? lineRoom(block, block.layout()->lineAt(0)).top
                           : layout->blockBoundingRect(block).top();
    return top - block.blockFormat().topMargin() * scalingOf(*layout);
}

Footnotes take(const std::vector<QTextDocument*>& parts)
{
    Footnotes notes;
    QTextDocument* holder = nullptr;
    int first = -1, last = -1, separator = -1;
    for (QTextDocument* part : parts)
        for (QTextBlock block = part->begin(); block.isValid(); block = block.next()) {
            const int number = noteOf(block);
            if (number < 0)
                continue;
            if (holder && holder != part)
                return {};
            holder = part;
            if (number == 0) {
                if (separator < 0)
                    separator = block.position();
                continue;
            }
            if (first < 0)
                first = block.position();
            last = block.position() + block.length() - 1;
            if (!notes.index.contains(number))
                notes.index.insert(number, static_cast<int>(notes.index.size()));
        }
    if (!holder || notes.index.isEmpty())
        return {};
    QSet<int> marked;
    for (QTextDocument* part : parts)
        forEachMark(*part, [&](const QTextBlock&, int, int number) { marked.insert(number); });
    for (auto it = notes.index.cbegin(); it != notes.index.cend(); ++it)
        if (!marked.contains(it.key()))
            return {};

    const QTextBlock firstBlock = holder->findBlock(first);
    first = outsideTablesBefore(*holder, first);
    last = outsideTablesAfter(*holder, last);
    // The notes alone: the paragraph that receives the first note's text keeps that note's formats.
    notes.document.reset(holder->clone());
    removeRange(*notes.document, last, notes.document->characterCount() - 1);
    removeRange(*notes.document, 0, first);
    if (firstBlock.position() == first) {
        QTextCursor start(notes.document.get());
        start.setBlockFormat(firstBlock.blockFormat());
        start.setBlockCharFormat(firstBlock.charFormat());
    }
    // The text without them, and without the blank paragraph before them (with the paragraph break before it,
    // unless a table ends there).
    const int from = separator >= 0 && separator < first ? separator : first;
    const bool afterParagraph = from > 0 && holder->characterAt(from - 1) == QChar::ParagraphSeparator;
    removeRange(*holder, afterParagraph ? from - 1 : from, last);
    return notes;
}

bool hasMarks(const QTextDocument& part, const Footnotes& notes)
{
    bool found = false;
    forEachMark(part, [&](const QTextBlock&, int, int number) { found = found || notes.index.contains(number); });
    return found;
}

PageFlow::Body measureBody(QTextDocument& part, const Footnotes& notes, bool ownSpaceAfterBreaks)
{
    PageFlow::Body body;
    QAbstractTextDocumentLayout* layout = part.documentLayout();
    body.height = layout->documentSize().height();
    body.lines = linesOf(part);
    forEachMark(part, [&](const QTextBlock& block, int position, int number) {
        const auto index = notes.index.constFind(number);
        if (index == notes.index.cend())
            return;
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        body.marks.push_back(
            {line.isValid() ? lineRoom(block, line).top : layout->blockBoundingRect(block).top(), *index});
    });
    // Page breaks the text asks for, before or after its paragraphs and tables.
    QTextFrame* root = part.rootFrame();
    // Whether the element before asks for a new page after it, and where it ends.
    bool breakAfter = false;
    double end = 0;
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        QRectF rect;
        QTextFormat::PageBreakFlags policy;
        const bool paragraph = !it.currentFrame();
        if (QTextFrame* frame = it.currentFrame()) {
            rect = layout->frameBoundingRect(frame);
            policy = frame->frameFormat().pageBreakPolicy();
            if (auto* table = qobject_cast<QTextTable*>(frame))
                if (const auto header = headerRows(*table, layout))
                    body.repeats.push_back({{rect.top(), linesBottom(part, *table, layout)}, {rect.top(), *header}});
        } else {
            rect = layout->blockBoundingRect(it.currentBlock());
            policy = it.currentBlock().blockFormat().pageBreakPolicy();
        }
        const bool ownSpace = ownSpaceAfterBreaks && paragraph;
        if (breakAfter)
            body.breaks.push_back(ownSpace ? ownSpaceTop(it.currentBlock()) : end);
        if (policy & QTextFormat::PageBreak_AlwaysBefore)
            body.breaks.push_back(ownSpace ? ownSpaceTop(it.currentBlock()) : rect.top());
        breakAfter = policy & QTextFormat::PageBreak_AlwaysAfter;
        end = rect.bottom();
    }
    if (breakAfter)
        body.breaks.push_back(end);
    return body;
}

PageFlow::Notes measureNotes(QTextDocument& column, const Footnotes& notes)
{
    PageFlow::Notes measured;
    QAbstractTextDocumentLayout* layout = column.documentLayout();
    const double height = layout->documentSize().height();
    std::vector<double> tops(static_cast<std::size_t>(notes.index.size()), -1);
    for (QTextBlock block = column.begin(); block.isValid(); block = block.next()) {
        const int index = notes.index.value(noteOf(block), -1);
        if (index >= 0 && tops[static_cast<std::size_t>(index)] < 0)
            tops[static_cast<std::size_t>(index)] = index == 0 ? 0 : layout->blockBoundingRect(block).top();
    }
    // Each note reaches down to the next one's start; a note without text of its own takes no room.
    for (std::size_t i = 0; i < tops.size(); ++i) {
        double bottom = height;
        for (std::size_t next = i + 1; next < tops.size(); ++next)
            if (tops[next] >= 0) {
                bottom = tops[next];
                break;
            }
        const double top = tops[i] < 0 ? bottom : tops[i];
        measured.notes.push_back({top, std::max(top, bottom)});
    }
    measured.lines = linesOf(column);
    return measured;
}

} // namespace morphlane::FootnotePages
