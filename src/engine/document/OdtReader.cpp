#include "document/OdtReader.h"

#include "document/DocumentModel.h"
#include "document/SafeXml.h"
#include "document/ZipPackage.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>

#include <stdexcept>

namespace morphlane::OdtReader {

namespace {

using namespace DocumentModel;

const QString OFFICE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString STYLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString TEXT = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TABLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString FO = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

constexpr int maxRepeat = 64; // repeated cells and rows beyond this are left out

struct Style {
    QString parent;
    QTextCharFormat format;
    Qt::Alignment alignment = {};
    int outlineLevel = 0;
    QString displayName;
};

std::optional<double> pointsOf(const QString& length)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9.]+)(pt|px|cm|mm|in|pc)$"));
    const auto match = pattern.match(length.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    const double factor = unit == QLatin1String("pt") || unit == QLatin1String("px") ? 1
                          : unit == QLatin1String("cm")                              ? 72 / 2.54
                          : unit == QLatin1String("mm")                              ? 72 / 25.4
                          : unit == QLatin1String("in")                              ? 72
                                                                                     : 12;
    const double points = value * factor;
    if (points <= 0 || points > 1638)
        return std::nullopt;
    return points;
}

void readTextProperties(SafeXmlReader& xml, QTextCharFormat& format)
{
    const QString weight = xml.attribute(FO, u"font-weight");
    if (!weight.isEmpty())
        format.setFontWeight(weight == QLatin1String("bold") || weight.toInt() >= 600 ? QFont::Bold : QFont::Normal);
    const QString style = xml.attribute(FO, u"font-style");
    if (!style.isEmpty())
        format.setFontItalic(style == QLatin1String("italic") || style == QLatin1String("oblique"));
    const QString underline = xml.attribute(STYLE, u"text-underline-style");
    if (!underline.isEmpty())
        format.setFontUnderline(underline != QLatin1String("none"));
    const QString strike = xml.attribute(STYLE, u"text-line-through-style");
    if (!strike.isEmpty())
        format.setFontStrikeOut(strike != QLatin1String("none"));
    if (const auto size = pointsOf(xml.attribute(FO, u"font-size")))
        format.setFontPointSize(*size);
    const QString color = xml.attribute(FO, u"color");
    if (color.size() == 7 && QColor(color).isValid())
        format.setForeground(QColor(color));
    QString family = xml.attribute(FO, u"font-family");
    if (family.isEmpty())
        family = xml.attribute(STYLE, u"font-name");
    if (!family.isEmpty())
        format.setFontFamilies({family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'))});
}

class Reader {
public:
    explicit Reader(ZipPackage& package)
        : m_package(package)
    {
    }

    void read(QTextDocument& document)
    {
        const auto styles = m_package.read(QStringLiteral("styles.xml"));
        const auto content = m_package.read(QStringLiteral("content.xml"));
        if (!content)
            throw std::runtime_error("ODT: no content");
        if (styles)
            readStyles(*styles, false);
        readStyles(*content, true);
        std::vector<Block> blocks;
        SafeXmlReader xml(*content);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && xml.namespaceUri() == OFFICE && xml.name() == u"text")
                readBlocks(xml, blocks, std::nullopt);
        }
        build(blocks, document);
    }

private:
    void readStyles(const QByteArray& data, bool automatic)
    {
        SafeXmlReader xml(data);
        QString current;
        QString list;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart())
                continue;
            const QStringView name = xml.name();
            if (xml.namespaceUri() == OFFICE && name == u"body")
                return;
            if (xml.namespaceUri() == STYLE && name == u"style") {
                current = xml.attribute(STYLE, u"name");
                Style style;
                style.parent = xml.attribute(STYLE, u"parent-style-name");
                style.outlineLevel = xml.attribute(STYLE, u"default-outline-level").toInt();
                style.displayName = xml.attribute(STYLE, u"display-name");
                if (automatic || !m_styles.contains(current))
                    m_styles.insert(current, style);
            } else if (xml.namespaceUri() == STYLE && name == u"text-properties" && !current.isEmpty()) {
                readTextProperties(xml, m_styles[current].format);
            } else if (xml.namespaceUri() == STYLE && name == u"paragraph-properties" && !current.isEmpty()) {
                const QString align = xml.attribute(FO, u"text-align");
                m_styles[current].alignment = align == QLatin1String("center") ? Qt::AlignHCenter
                                              : align == QLatin1String("end") || align == QLatin1String("right")
                                                  ? Qt::AlignRight
                                              : align == QLatin1String("justify") ? Qt::AlignJustify
                                                                                  : Qt::Alignment();
            } else if (xml.namespaceUri() == TEXT && name == u"list-style") {
                current.clear();
                list = xml.attribute(STYLE, u"name");
            } else if (xml.namespaceUri() == TEXT &&
                       (name == u"list-level-style-number" || name == u"list-level-style-bullet")) {
                const int level = std::clamp(xml.attribute(TEXT, u"level").toInt(), 1, 10);
                const bool ordered =
                    name == u"list-level-style-number" && !xml.attribute(STYLE, u"num-format").isEmpty();
                m_listStyles[list][level] = ordered;
            }
        }
    }

    QTextCharFormat resolvedFormat(const QString& name, int guard = 0) const
    {
        const auto it = m_styles.constFind(name);
        if (it == m_styles.constEnd() || guard > 20)
            return {};
        QTextCharFormat format = resolvedFormat(it->parent, guard + 1);
        format.merge(it->format);
        return format;
    }

    int headingLevel(const QString& name, int guard = 0) const
    {
        const auto it = m_styles.constFind(name);
        if (it == m_styles.constEnd() || guard > 20)
            return 0;
        if (it->outlineLevel > 0)
            return std::min(it->outlineLevel, 6);
        if (const int level = headingLevelOfStyleName(it->displayName.isEmpty() ? name : it->displayName))
            return level;
        return headingLevel(it->parent, guard + 1);
    }

    struct ListContext {
        QString key;
        QString style;
        int level = 0;
    };

    void readBlocks(SafeXmlReader& xml, std::vector<Block>& blocks, const std::optional<ListContext>& list)
    {
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            const QStringView name = xml.name();
            if (xml.namespaceUri() == TEXT && (name == u"p" || name == u"h")) {
                readParagraph(xml, blocks, list, name == u"h");
            } else if (xml.namespaceUri() == TEXT && name == u"list") {
                ListContext inner;
                const QString style = xml.attribute(TEXT, u"style-name");
                if (list) {
                    inner = *list;
                    inner.level = list->level + 1;
                    if (!style.isEmpty())
                        inner.style = style;
                } else {
                    inner.key = QStringLiteral("list%1").arg(++m_lists);
                    inner.style = style;
                }
                readListItems(xml, blocks, inner);
            } else if (xml.namespaceUri() == TABLE && name == u"table") {
                readTable(xml, blocks);
            } else if (skipped(xml)) {
                xml.skipElement();
            }
        }
    }

    void readListItems(SafeXmlReader& xml, std::vector<Block>& blocks, const ListContext& list)
    {
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() == TEXT && (xml.name() == u"list-item" || xml.name() == u"list-header"))
                readBlocks(xml, blocks, list);
            else
                xml.skipElement();
        }
    }

    static bool skipped(SafeXmlReader& xml)
    {
        const QStringView name = xml.name();
        if (xml.namespaceUri() == OFFICE)
            return name == u"annotation" || name == u"forms";
        if (xml.namespaceUri() == TEXT)
            return name == u"note" || name == u"tracked-changes" || name == u"sequence-decls" ||
                   name == u"variable-decls" || name == u"user-field-decls";
        return xml.namespaceUri().endsWith(u":drawing:1.0");
    }

    void readParagraph(SafeXmlReader& xml, std::vector<Block>& blocks, const std::optional<ListContext>& list,
                       bool heading)
    {
        Block block;
        Paragraph& paragraph = block.paragraph;
        const QString styleName = xml.attribute(TEXT, u"style-name");
        int level = 0;
        if (heading) {
            level = xml.attribute(TEXT, u"outline-level").toInt();
            if (level <= 0)
                level = headingLevel(styleName);
            level = std::clamp(level <= 0 ? 1 : level, 1, 6);
        } else {
            level = headingLevel(styleName);
        }
        if (level)
            paragraph.format.setHeadingLevel(level);
        if (const auto it = m_styles.constFind(styleName); it != m_styles.constEnd() && it->alignment)
            paragraph.format.setAlignment(it->alignment);
        paragraph.charFormat = resolvedFormat(styleName);
        bool lastWasSpace = true; // white space at the start of a paragraph is dropped
        readInline(xml, paragraph, paragraph.charFormat, lastWasSpace);
        if (list && !level) {
            const bool ordered = m_listStyles.value(list->style).value(std::min(list->level + 1, 10), false);
            paragraph.list = ListRef{list->key, list->level, ordered};
        }
        blocks.push_back(std::move(block));
    }

    void readInline(SafeXmlReader& xml, Paragraph& paragraph, const QTextCharFormat& format, bool& lastWasSpace)
    {
        const int depth = xml.depth();
        for (;;) {
            const auto token = xml.next();
            if (token == QXmlStreamReader::EndDocument)
                throw std::runtime_error("XML: unexpected end");
            if (xml.depth() < depth)
                return;
            if (token == QXmlStreamReader::Characters) {
                // Runs of white space count as one blank.
                QString text;
                for (const QChar c : xml.xml().text()) {
                    const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                                       c == QLatin1Char('\r');
                    if (space && lastWasSpace)
                        continue;
                    text += space ? QChar(u' ') : c;
                    lastWasSpace = space;
                }
                append(paragraph, text, format);
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (xml.namespaceUri() == TEXT && name == u"span") {
                QTextCharFormat inner = format;
                inner.merge(resolvedFormat(xml.attribute(TEXT, u"style-name")));
                readInline(xml, paragraph, inner, lastWasSpace);
            } else if (xml.namespaceUri() == TEXT && name == u"s") {
                const int count = std::clamp(xml.attribute(TEXT, u"c").toInt(), 1, 1000);
                // 23 bytes of XML stand for up to 1000 spaces: counted as they come, not once they are read.
                if ((m_spaces += count) > limits::maxCharacters)
                    throw std::runtime_error("ODT: too many spaces");
                append(paragraph, QString(count, QLatin1Char(' ')), format);
                lastWasSpace = false;
                xml.skipElement();
            } else if (xml.namespaceUri() == TEXT && name == u"tab") {
                append(paragraph, QStringLiteral("\t"), format);
                lastWasSpace = false;
                xml.skipElement();
            } else if (xml.namespaceUri() == TEXT && name == u"line-break") {
                append(paragraph, QString(QChar::LineSeparator), format);
                lastWasSpace = true;
                xml.skipElement();
            } else if (skipped(xml)) {
                xml.skipElement();
            } else {
                readInline(xml, paragraph, format, lastWasSpace); // links, fields, bookmarks: their text counts
            }
        }
    }

    void readTable(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        auto table = std::make_shared<Table>();
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() != TABLE) {
                xml.skipElement();
                continue;
            }
            const QStringView name = xml.name();
            if (name == u"table-row") {
                const int repeat = std::clamp(xml.attribute(TABLE, u"number-rows-repeated").toInt(), 1, maxRepeat);
                std::vector<Cell> row;
                const int rowDepth = xml.depth();
                while (xml.nextStartWithin(rowDepth)) {
                    const bool covered = xml.name() == u"covered-table-cell";
                    if (xml.namespaceUri() != TABLE || (xml.name() != u"table-cell" && !covered)) {
                        xml.skipElement();
                        continue;
                    }
                    Cell cell;
                    cell.covered = covered;
                    cell.columnSpan = std::clamp(xml.attribute(TABLE, u"number-columns-spanned").toInt(), 1, maxRepeat);
                    cell.rowSpan = std::clamp(xml.attribute(TABLE, u"number-rows-spanned").toInt(), 1, maxRepeat);
                    const int cellRepeat =
                        std::clamp(xml.attribute(TABLE, u"number-columns-repeated").toInt(), 1, maxRepeat);
                    readBlocks(xml, cell.blocks, std::nullopt);
                    for (int i = 0; i < cellRepeat && row.size() < 4 * maxRepeat; ++i) {
                        countCells(1);
                        row.push_back(cell);
                    }
                }
                for (int i = 0; i < repeat && table->rows.size() < 16 * maxRepeat; ++i) {
                    if (i > 0)
                        countCells(static_cast<qsizetype>(row.size()));
                    table->rows.push_back(row);
                }
            } else if (name == u"table-column" || name == u"table-columns" || name == u"table-header-columns" ||
                       name == u"table-column-group") {
                xml.skipElement();
            }
            // row groups and header rows are entered: their rows count
        }
        Block block;
        block.table = std::move(table);
        blocks.push_back(std::move(block));
    }

    // Repeated cells and rows are copies: counted as they are made, before the copies take the memory.
    void countCells(qsizetype cells)
    {
        if ((m_cells += cells) > limits::maxTableCells)
            throw std::runtime_error("ODT: too many table cells");
    }

    ZipPackage& m_package;
    QHash<QString, Style> m_styles;
    QHash<QString, QHash<int, bool>> m_listStyles;
    int m_lists = 0;
    qsizetype m_spaces = 0;
    qsizetype m_cells = 0;
};

} // namespace

bool recognises(ZipPackage& package)
{
    try {
        const auto mimetype = package.read(QStringLiteral("mimetype"));
        return mimetype && mimetype->trimmed() == "application/vnd.oasis.opendocument.text";
    } catch (const std::exception&) {
        return false;
    }
}

void read(ZipPackage& package, QTextDocument& document)
{
    Reader(package).read(document);
}

} // namespace morphlane::OdtReader
