#include "document/DocumentModel.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace morphlane::DocumentModel {

QChar fromWindows1252(unsigned char byte)
{
    // Where it differs from Latin-1.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? QChar(high[byte - 0x80]) : QChar(byte);
}

void append(Paragraph& paragraph, const QString& text, const QTextCharFormat& format)
{
    if (text.isEmpty())
        return;
    if (!paragraph.runs.empty() && paragraph.runs.back().format == format)
        paragraph.runs.back().text += text;
    else
        paragraph.runs.push_back({text, format});
}

int headingLevelOfStyleName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^heading(?:\\s|_20_|_)?([1-6])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(name.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void resolveVerticalMerges(Table& table)
{
    // The merge mark at each grid column of each row.
    std::vector<std::vector<int>> marks;
    for (const auto& row : table.rows) {
        marks.emplace_back();
        for (const Cell& cell : row)
            for (int i = 0; i < std::max(1, cell.columnSpan); ++i)
                marks.back().push_back(i == 0 ? cell.verticalMerge : -1);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::size_t column = 0;
        for (Cell& cell : table.rows[r]) {
            if (cell.verticalMerge == 2)
                cell.covered = true;
            if (cell.verticalMerge == 1) {
                std::size_t below = r + 1;
                while (below < marks.size() && column < marks[below].size() && marks[below][column] == 2)
                    ++below;
                cell.rowSpan = static_cast<int>(below - r);
            }
            column += static_cast<std::size_t>(std::max(1, cell.columnSpan));
        }
    }
}

namespace {

struct Totals {
    qsizetype characters = 0;
    qsizetype paragraphs = 0;
    qsizetype runs = 0;
    qsizetype cells = 0;
};

void count(const std::vector<Block>& blocks, int depth, Totals& totals)
{
    for (const Block& block : blocks) {
        if (!block.table) {
            totals.runs += static_cast<qsizetype>(block.paragraph.runs.size());
            for (const Run& run : block.paragraph.runs)
                totals.characters += run.text.size();
            ++totals.characters; // the paragraph's end
            if (totals.characters > limits::maxCharacters || ++totals.paragraphs > limits::maxParagraphs ||
                totals.runs > limits::maxRuns)
                throw std::runtime_error("document: too much text");
            continue;
        }
        if (depth >= limits::maxTableDepth)
            throw std::runtime_error("document: tables nested too deeply");
        qsizetype columns = 0;
        for (const auto& row : block.table->rows) {
            qsizetype width = 0;
            for (const Cell& cell : row)
                width += std::max(1, cell.columnSpan);
            columns = std::max(columns, width);
        }
        // Checked before multiplying: rows and columns each fit the bound when their product does.
        const auto rows = static_cast<qsizetype>(block.table->rows.size());
        if (columns > limits::maxTableCells || rows > limits::maxTableCells ||
            (totals.cells += rows * columns) > limits::maxTableCells)
            throw std::runtime_error("document: too many table cells");
        for (const auto& row : block.table->rows)
            for (const Cell& cell : row)
                count(cell.blocks, depth + 1, totals);
    }
}

class Builder {
public:
    void insertBlocks(QTextCursor& cursor, const std::vector<Block>& blocks, bool firstUsesCurrent)
    {
        bool useCurrent = firstUsesCurrent;
        for (const Block& block : blocks) {
            if (block.table) {
                insertTable(cursor, *block.table);
                // the cursor now stands in the block after the table, which is empty and ours to use
                useCurrent = true;
                continue;
            }
            insertParagraph(cursor, block.paragraph, useCurrent);
            useCurrent = false;
        }
    }

private:
    void insertParagraph(QTextCursor& cursor, const Paragraph& paragraph, bool useCurrent)
    {
        if (useCurrent) {
            cursor.setBlockFormat(paragraph.format);
            cursor.setBlockCharFormat(paragraph.charFormat);
        } else {
            cursor.insertBlock(paragraph.format, paragraph.charFormat);
        }
        if (paragraph.list)
            addToList(cursor, *paragraph.list);
        for (const Run& run : paragraph.runs)
            cursor.insertText(run.text, run.format);
    }

    void addToList(QTextCursor& cursor, const ListRef& ref)
    {
        const auto key = std::make_pair(ref.key, ref.level);
        auto found = m_lists.find(key);
        if (found != m_lists.end() && found->second) {
            found->second->add(cursor.block());
            return;
        }
        QTextListFormat format;
        static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                         QTextListFormat::ListSquare};
        format.setStyle(ref.ordered ? QTextListFormat::ListDecimal : bullets[ref.level % 3]);
        format.setIndent(std::clamp(ref.level, 0, 8) + 1);
        m_lists[key] = cursor.createList(format);
    }

    void insertTable(QTextCursor& cursor, const Table& table)
    {
        int columns = 0;
        for (const auto& row : table.rows) {
            int width = 0;
            for (const Cell& cell : row)
                width += std::max(1, cell.columnSpan);
            columns = std::max(columns, width);
        }
        const int rows = static_cast<int>(table.rows.size());
        if (rows == 0 || columns == 0)
            return;
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorderCollapse(true);
        QTextTable* qtable = cursor.insertTable(rows, columns, format);
        struct Merge {
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Merge> merges;
        for (int r = 0; r < rows; ++r) {
            int c = 0;
            for (const Cell& cell : table.rows[static_cast<std::size_t>(r)]) {
                if (c >= columns)
                    break;
                const int span = std::max(1, cell.columnSpan);
                if (!cell.covered) {
                    QTextCursor cellCursor = qtable->cellAt(r, c).firstCursorPosition();
                    insertBlocks(cellCursor, cell.blocks, true);
                    const int rowSpan = std::clamp(cell.rowSpan, 1, rows - r);
                    const int columnSpan = std::min(span, columns - c);
                    if (rowSpan > 1 || columnSpan > 1)
                        merges.push_back({r, c, rowSpan, columnSpan});
                }
                c += span;
            }
        }
        for (const Merge& m : merges)
            qtable->mergeCells(m.row, m.column, m.rowSpan, m.columnSpan);
        cursor = qtable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
    }

    std::map<std::pair<QString, int>, QTextList*> m_lists;
};

} // namespace

void checkLimits(const std::vector<Block>& blocks)
{
    Totals totals;
    count(blocks, 0, totals);
}

void checkLimits(const QString& text)
{
    if (text.size() > limits::maxCharacters || text.count(QLatin1Char('\n')) >= limits::maxParagraphs)
        throw std::runtime_error("text: too long");
}

void build(const std::vector<Block>& blocks, QTextDocument& document)
{
    checkLimits(blocks);
    document.clear();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // Outside an edit block every insertion lays out its paragraph again, which makes a paragraph of many
    // runs quadratic.
    cursor.beginEditBlock();
    Builder builder;
    builder.insertBlocks(cursor, blocks, true);
    cursor.endEditBlock();
}

} // namespace morphlane::DocumentModel
