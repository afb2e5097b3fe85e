#include "document/DocumentModel.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>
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
    if (!paragraph.runs.empty() && !paragraph.runs.back().picture && paragraph.runs.back().format == format)
        paragraph.runs.back().text += text;
    else
        paragraph.runs.push_back({text, format, nullptr});
}

void appendPicture(Paragraph& paragraph, const QByteArray& data, double width, double height,
                   const QTextCharFormat& format)
{
    // Bounded as the image readers bound any image: a few bytes may claim a huge one.
    constexpr int maxSide = 20000;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
        return;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        width = size.width() * 0.75; // pixels at 96 dpi
        height = size.height() * 0.75;
    }
    const double scale = std::min({1.0, maxPictureWidth / width, maxPictureHeight / height});
    auto picture = std::make_shared<Picture>();
    picture->data = data;
    picture->width = std::max(1.0, width * scale);
    picture->height = std::max(1.0, height * scale);
    paragraph.runs.push_back({QString(QChar::ObjectReplacementCharacter), format, std::move(picture)});
}

QString romanNumeral(int number, bool upper)
{
    if (number <= 0 || number >= 4000)
        return QString::number(number);
    static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto& [value, letters] : parts) {
        while (number >= value) {
            out += QLatin1String(letters);
            number -= value;
        }
    }
    return upper ? out.toUpper() : out;
}

QString alphabeticNumeral(int number, bool upper)
{
    if (number <= 0)
        return QString::number(number);
    QString out;
    while (number > 0) {
        --number;
        out.prepend(QChar(char16_t((upper ? u'A' : u'a') + number % 26)));
        number /= 26;
    }
    return out;
}

QString noteMark(int number, bool endnote)
{
    return endnote ? romanNumeral(number, false) : QString::number(number);
}

void setFootnote(Block& block, int number)
{
    if (!block.table) {
        block.paragraph.format.setProperty(footnoteProperty, number);
        return;
    }
    for (auto& row : block.table->rows)
        for (Cell& cell : row)
            setFootnote(cell.blocks, number);
}

void setFootnote(std::vector<Block>& note, int number)
{
    for (Block& block : note)
        setFootnote(block, number);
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
        for (const Run& run : paragraph.runs) {
            if (run.picture)
                insertPicture(cursor, *run.picture, run.format);
            else
                cursor.insertText(run.text, run.format);
        }
    }

    void insertPicture(QTextCursor& cursor, const Picture& picture, const QTextCharFormat& format)
    {
        // The encoded bytes are the resource: the picture is decoded when it is drawn, and the writers store
        // the file as it came.
        const QString name = QStringLiteral("morphlane-picture:%1").arg(++m_pictures);
        cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture.data);
        QTextImageFormat image;
        image.merge(format);
        image.setName(name);
        image.setWidth(picture.width * cssPixelsPerPoint);
        image.setHeight(picture.height * cssPixelsPerPoint);
        cursor.insertImage(image);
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
        format.setStyle(ref.style ? *ref.style : ref.ordered ? QTextListFormat::ListDecimal : bullets[ref.level % 3]);
        if (ref.ordered) {
            format.setNumberPrefix(ref.prefix);
            format.setNumberSuffix(ref.suffix);
        }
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
        if (table.headerRows > 0 && table.headerRows < rows)
            format.setHeaderRowCount(table.headerRows);
        if (static_cast<int>(table.columnShares.size()) == columns) {
            QList<QTextLength> widths;
            for (const double share : table.columnShares)
                widths.append(QTextLength(QTextLength::PercentageLength, share * 100));
            format.setColumnWidthConstraints(widths);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        }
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
    int m_pictures = 0;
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

namespace {

const char* const pageProperty = "morphlanePage";

QString furnitureName(bool header, int kind)
{
    return QStringLiteral("%1%2").arg(header ? QStringLiteral("header") : QStringLiteral("footer")).arg(kind);
}

} // namespace

void setPageSetup(QTextDocument& document, const PageSetup& setup)
{
    QVariantList geometry = {setup.width,     setup.height,     setup.top,       setup.right,
                             setup.left,      setup.bottom,     setup.header,    setup.footer,
                             setup.titlePage, setup.evenAndOdd, setup.roomInArea};
    for (const FurnitureRoom& room : {setup.headerRoom, setup.footerRoom})
        geometry << room.minimum << room.spacing << room.dynamic;
    document.setProperty(pageProperty, geometry);
    for (int kind = 0; kind < 3; ++kind) {
        for (const bool header : {true, false}) {
            const auto& blocks = header ? setup.headers[kind] : setup.footers[kind];
            if (blocks.empty())
                continue;
            auto* part = new QTextDocument(&document);
            part->setObjectName(furnitureName(header, kind));
            part->setDefaultFont(document.defaultFont());
            build(blocks, *part);
        }
    }
}

PageLayout pageLayout(const QTextDocument& document)
{
    PageLayout layout;
    const QVariantList geometry = document.property(pageProperty).toList();
    if (geometry.size() == 17) {
        layout.width = geometry[0].toDouble();
        layout.height = geometry[1].toDouble();
        layout.top = geometry[2].toDouble();
        layout.right = geometry[3].toDouble();
        layout.left = geometry[4].toDouble();
        layout.bottom = geometry[5].toDouble();
        layout.header = geometry[6].toDouble();
        layout.footer = geometry[7].toDouble();
        layout.titlePage = geometry[8].toBool();
        layout.evenAndOdd = geometry[9].toBool();
        layout.roomInArea = geometry[10].toBool();
        FurnitureRoom* rooms[] = {&layout.headerRoom, &layout.footerRoom};
        for (int i = 0; i < 2; ++i)
            *rooms[i] = {geometry[11 + 3 * i].toDouble(), geometry[12 + 3 * i].toDouble(),
                         geometry[13 + 3 * i].toBool()};
    }
    for (int kind = 0; kind < 3; ++kind) {
        layout.headers[kind] =
            document.findChild<QTextDocument*>(furnitureName(true, kind), Qt::FindDirectChildrenOnly);
        layout.footers[kind] =
            document.findChild<QTextDocument*>(furnitureName(false, kind), Qt::FindDirectChildrenOnly);
    }
    return layout;
}

void copyPageSetup(const QTextDocument& from, QTextDocument& to)
{
    to.setProperty(pageProperty, from.property(pageProperty));
    for (QTextDocument* part : from.findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString name = part->objectName();
        if (name.startsWith(QLatin1String("header")) || name.startsWith(QLatin1String("footer")) ||
            name.startsWith(QLatin1String("section"))) {
            QTextDocument* copy = part->clone(&to);
            copy->setObjectName(name);
            copyPageSetup(*part, *copy);
        }
    }
}

namespace {

QString sectionName(std::size_t index)
{
    return QStringLiteral("section%1").arg(index, 4, 10, QLatin1Char('0'));
}

} // namespace

bool samePageGeometry(const PageSetup& a, const PageSetup& b)
{
    return a.width == b.width && a.height == b.height && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.left == b.left;
}

void build(const std::vector<Block>& blocks, std::vector<Section> sections, QTextDocument& document)
{
    build(blocks, document);
    // Sections are kept in order, within the blocks, and no more than the bound: the last ones merge.
    std::erase_if(sections, [&](const Section& section) { return section.firstBlock >= blocks.size(); });
    if (sections.empty() || sections.front().firstBlock != 0)
        sections.insert(sections.begin(), Section{0, sections.empty() ? PageSetup() : sections.front().page});
    if (sections.size() > limits::maxSections)
        sections.resize(limits::maxSections);
    setPageSetup(document, sections.front().page);
    if (sections.size() < 2)
        return;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t end = i + 1 < sections.size() ? sections[i + 1].firstBlock : blocks.size();
        if (end <= sections[i].firstBlock)
            continue;
        std::vector<Block> own(blocks.begin() + static_cast<std::ptrdiff_t>(sections[i].firstBlock),
                               blocks.begin() + static_cast<std::ptrdiff_t>(end));
        // Its pages begin with it: a break before it would leave the first one blank.
        if (!own.front().table)
            own.front().paragraph.format.setPageBreakPolicy(own.front().paragraph.format.pageBreakPolicy() &
                                                            ~QTextFormat::PageBreak_AlwaysBefore);
        auto* part = new QTextDocument(&document);
        part->setObjectName(sectionName(i));
        part->setDefaultFont(document.defaultFont());
        build(own, *part);
        setPageSetup(*part, sections[i].page);
    }
}

std::vector<QTextDocument*> sectionDocuments(const QTextDocument& document)
{
    std::vector<QTextDocument*> sections;
    for (QTextDocument* part : document.findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly))
        if (part->objectName().startsWith(QLatin1String("section")))
            sections.push_back(part);
    std::sort(sections.begin(), sections.end(),
              [](const QTextDocument* a, const QTextDocument* b) { return a->objectName() < b->objectName(); });
    return sections;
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
