#include "document/DocxReader.h"

#include "document/DocumentModel.h"
#include "document/SafeXml.h"
#include "document/ZipPackage.h"

#include <QColor>
#include <QHash>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace morphlane::DocxReader {

namespace {

using namespace DocumentModel;

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString REL = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString DRAWING = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

bool isW(SafeXmlReader& xml, QStringView name)
{
    return xml.namespaceUri() == W && xml.name() == name;
}

QString wAttr(SafeXmlReader& xml, QStringView name)
{
    return xml.attribute(W, name);
}

/// A toggle property: present without a value means on.
bool onOff(SafeXmlReader& xml)
{
    const QString value = wAttr(xml, u"val").toLower();
    return !(value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("off") ||
             value == QLatin1String("none"));
}

/// A measure in twentieths of a point (twips), as spacing is given, bounded to what a word processor allows.
std::optional<double> twips(SafeXmlReader& xml, QStringView name, double maxPoints)
{
    bool ok = false;
    const double value = wAttr(xml, name).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::clamp(value / 20, 0.0, maxPoints);
}

/// Paragraph spacing (w:spacing): space above and below in points, and the line height.
struct Spacing {
    enum class LineRule { multiple, exact, atLeast };
    std::optional<double> before;
    std::optional<double> after;
    std::optional<double> line; // lines for `multiple`, else points
    LineRule rule = LineRule::multiple;

    static Spacing read(SafeXmlReader& xml)
    {
        constexpr double maxPoints = 1584; // the largest spacing and line height a word processor offers
        Spacing spacing;
        spacing.before = twips(xml, u"before", maxPoints);
        spacing.after = twips(xml, u"after", maxPoints);
        const QString rule = wAttr(xml, u"lineRule");
        spacing.rule = rule == QLatin1String("exact")     ? LineRule::exact
                       : rule == QLatin1String("atLeast") ? LineRule::atLeast
                                                          : LineRule::multiple;
        if (spacing.rule == LineRule::multiple) {
            bool ok = false;
            const double value = wAttr(xml, u"line").toDouble(&ok); // 240ths of a line
            if (ok && std::isfinite(value))
                spacing.line = std::clamp(value / 240, 0.06, 132.0);
        } else {
            spacing.line = twips(xml, u"line", maxPoints);
        }
        return spacing;
    }

    /// `over` where it says something, else this.
    void merge(const Spacing& over)
    {
        if (over.before)
            before = over.before;
        if (over.after)
            after = over.after;
        if (over.line) {
            line = over.line;
            rule = over.rule;
        }
    }

    void applyTo(QTextBlockFormat& format) const
    {
        if (before)
            format.setTopMargin(*before * cssPixelsPerPoint);
        if (after)
            format.setBottomMargin(*after * cssPixelsPerPoint);
        if (!line)
            return;
        switch (rule) {
        case LineRule::multiple: format.setLineHeight(*line * 100, QTextBlockFormat::ProportionalHeight); break;
        case LineRule::exact: format.setLineHeight(*line * cssPixelsPerPoint, QTextBlockFormat::FixedHeight); break;
        case LineRule::atLeast: format.setLineHeight(*line * cssPixelsPerPoint, QTextBlockFormat::MinimumHeight); break;
        }
    }
};

struct Style {
    QString name;
    QString basedOn;
    QTextCharFormat format;
    Spacing spacing;
    int outlineLevel = -1;
};

struct Numbering {
    QHash<QString, QHash<int, QString>> abstractFormats; // abstractNumId → level → numFmt
    QHash<QString, QString> numToAbstract;
};

class Reader {
public:
    explicit Reader(ZipPackage& package)
        : m_package(package)
    {
    }

    void read(QTextDocument& document)
    {
        const QString main = mainPart();
        const auto slash = main.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : main.left(slash);
        const QString relsName = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") +
                                 main.mid(slash + 1) + QStringLiteral(".rels");
        QString stylesPart = QStringLiteral("word/styles.xml");
        QString numberingPart = QStringLiteral("word/numbering.xml");
        QString themePart;
        for (const auto& [type, target] : relationships(relsName)) {
            if (type.endsWith(QLatin1String("/styles")))
                stylesPart = resolvePackagePath(folder, target).value_or(QString());
            else if (type.endsWith(QLatin1String("/numbering")))
                numberingPart = resolvePackagePath(folder, target).value_or(QString());
            else if (type.endsWith(QLatin1String("/theme")))
                themePart = resolvePackagePath(folder, target).value_or(QString());
        }
        // Inflate every part before parsing any, so that a package over the size limits costs no parsing.
        const auto theme = themePart.isEmpty() ? std::nullopt : m_package.read(themePart);
        const auto styles = m_package.read(stylesPart);
        const auto numbering = m_package.read(numberingPart);
        const auto body = m_package.read(main);
        if (!body)
            throw std::runtime_error("DOCX: no main document");
        if (theme)
            readTheme(*theme);
        if (styles)
            readStyles(*styles);
        if (numbering)
            readNumbering(*numbering);
        std::vector<Block> blocks;
        SafeXmlReader xml(*body);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && isW(xml, u"body"))
                readBlocks(xml, blocks);
        }
        build(blocks, document);
    }

private:
    std::vector<std::pair<QString, QString>> relationships(const QString& part)
    {
        std::vector<std::pair<QString, QString>> result;
        const auto data = m_package.read(part);
        if (!data)
            return result;
        SafeXmlReader xml(*data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && xml.name() == u"Relationship" &&
                xml.xml().attributes().value(QLatin1String("TargetMode")) != u"External")
                result.emplace_back(xml.xml().attributes().value(QLatin1String("Type")).toString(),
                                    xml.xml().attributes().value(QLatin1String("Target")).toString());
        }
        return result;
    }

    QString mainPart()
    {
        for (const auto& [type, target] : relationships(QStringLiteral("_rels/.rels"))) {
            if (type.endsWith(QLatin1String("/officeDocument"))) {
                if (auto path = resolvePackagePath(QString(), target))
                    return *path;
            }
        }
        return QStringLiteral("word/document.xml");
    }

    // Character properties (w:rPr) onto `format`.
    void readRunProperties(SafeXmlReader& xml, QTextCharFormat& format)
    {
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() != W)
                continue;
            const QStringView name = xml.name();
            if (name == u"rStyle")
                format.merge(resolvedFormat(wAttr(xml, u"val")));
            else if (name == u"b")
                format.setFontWeight(onOff(xml) ? QFont::Bold : QFont::Normal);
            else if (name == u"i")
                format.setFontItalic(onOff(xml));
            else if (name == u"u")
                format.setFontUnderline(onOff(xml));
            else if (name == u"strike" || name == u"dstrike")
                format.setFontStrikeOut(onOff(xml));
            else if (name == u"sz") {
                bool ok = false;
                const double halfPoints = wAttr(xml, u"val").toDouble(&ok);
                if (ok && halfPoints >= 2 && halfPoints <= 3276)
                    format.setFontPointSize(halfPoints / 2);
            } else if (name == u"color") {
                const QString value = wAttr(xml, u"val");
                const QColor color(QLatin1Char('#') + value);
                if (value.size() == 6 && color.isValid())
                    format.setForeground(color);
            } else if (name == u"rFonts") {
                QString family = wAttr(xml, u"ascii");
                if (family.isEmpty()) {
                    // A theme font: "minorHAnsi", "majorAscii", …
                    const QString theme = wAttr(xml, u"asciiTheme");
                    family = theme.startsWith(QLatin1String("major"))   ? m_majorFont
                             : theme.startsWith(QLatin1String("minor")) ? m_minorFont
                                                                        : QString();
                }
                if (!family.isEmpty())
                    format.setFontFamilies({family});
            }
            if (xml.isStart())
                xml.skipElement();
        }
    }

    QTextCharFormat resolvedFormat(const QString& styleId, int guard = 0)
    {
        QTextCharFormat format;
        const auto it = m_styles.constFind(styleId);
        if (it == m_styles.constEnd() || guard > 20)
            return format;
        if (!it->basedOn.isEmpty())
            format = resolvedFormat(it->basedOn, guard + 1);
        format.merge(it->format);
        return format;
    }

    Spacing resolvedSpacing(const QString& styleId, int guard = 0)
    {
        const auto it = m_styles.constFind(styleId);
        if (it == m_styles.constEnd() || guard > 20)
            return {};
        Spacing spacing = it->basedOn.isEmpty() ? Spacing() : resolvedSpacing(it->basedOn, guard + 1);
        spacing.merge(it->spacing);
        return spacing;
    }

    int headingLevel(const QString& styleId, int guard = 0)
    {
        const auto it = m_styles.constFind(styleId);
        if (it == m_styles.constEnd() || guard > 20)
            return 0;
        if (const int level = headingLevelOfStyleName(it->name))
            return level;
        if (it->outlineLevel >= 0 && it->outlineLevel < 6)
            return it->outlineLevel + 1;
        if (const int level = headingLevelOfStyleName(styleId))
            return level;
        return it->basedOn.isEmpty() ? 0 : headingLevel(it->basedOn, guard + 1);
    }

    /// The theme's body (minor) and heading (major) font families.
    void readTheme(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        QString* font = nullptr;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && xml.namespaceUri() == DRAWING) {
                if (xml.name() == u"majorFont")
                    font = &m_majorFont;
                else if (xml.name() == u"minorFont")
                    font = &m_minorFont;
                else if (xml.name() == u"latin" && font)
                    *font = xml.attribute(QString(), u"typeface");
            } else if (xml.isEnd() && xml.namespaceUri() == DRAWING &&
                       (xml.name() == u"majorFont" || xml.name() == u"minorFont")) {
                font = nullptr;
            }
        }
    }

    void readStyles(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart())
                continue;
            if (isW(xml, u"rPrDefault")) {
                while (!(xml.isEnd() && isW(xml, u"rPrDefault"))) {
                    xml.next();
                    if (xml.isStart() && isW(xml, u"rPr"))
                        readRunProperties(xml, m_defaultFormat);
                }
            } else if (isW(xml, u"pPrDefault")) {
                const int depth = xml.depth();
                while (xml.nextStartWithin(depth)) {
                    if (isW(xml, u"spacing"))
                        m_defaultSpacing = Spacing::read(xml);
                }
            } else if (isW(xml, u"style")) {
                const QString id = wAttr(xml, u"styleId");
                Style style;
                const int depth = xml.depth();
                while (xml.nextStartWithin(depth)) {
                    if (xml.namespaceUri() != W)
                        continue;
                    if (xml.name() == u"name")
                        style.name = wAttr(xml, u"val");
                    else if (xml.name() == u"basedOn")
                        style.basedOn = wAttr(xml, u"val");
                    else if (xml.name() == u"outlineLvl")
                        style.outlineLevel = wAttr(xml, u"val").toInt();
                    else if (xml.name() == u"spacing")
                        style.spacing = Spacing::read(xml);
                    else if (xml.name() == u"rPr")
                        readRunProperties(xml, style.format);
                    else if (xml.name() == u"tblStylePr")
                        xml.skipElement();
                }
                m_styles.insert(id, style);
            }
        }
    }

    void readNumbering(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        QString abstractId;
        int level = 0;
        QString numId;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart() || xml.namespaceUri() != W)
                continue;
            const QStringView name = xml.name();
            if (name == u"abstractNum") {
                abstractId = wAttr(xml, u"abstractNumId");
                numId.clear();
            } else if (name == u"lvl") {
                level = wAttr(xml, u"ilvl").toInt();
            } else if (name == u"numFmt" && numId.isEmpty()) {
                m_numbering.abstractFormats[abstractId][level] = wAttr(xml, u"val");
            } else if (name == u"num") {
                numId = wAttr(xml, u"numId");
            } else if (name == u"abstractNumId" && !numId.isEmpty()) {
                m_numbering.numToAbstract[numId] = wAttr(xml, u"val");
            }
        }
    }

    bool isOrdered(const QString& numId, int level) const
    {
        const QString abstractId = m_numbering.numToAbstract.value(numId);
        const QString format = m_numbering.abstractFormats.value(abstractId).value(level, QStringLiteral("bullet"));
        return format != QLatin1String("bullet") && format != QLatin1String("none");
    }

    // Block content up to the end of the current element: paragraphs and tables.
    void readBlocks(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"p"))
                readParagraph(xml, blocks);
            else if (isW(xml, u"tbl"))
                readTable(xml, blocks);
            else if (skipped(xml))
                xml.skipElement();
            // other elements (sdt, customXml, ins…) are entered: their paragraphs count
        }
    }

    static bool skipped(SafeXmlReader& xml)
    {
        static const QStringList names = {
            QStringLiteral("del"),
            QStringLiteral("moveFrom"),
            QStringLiteral("delText"),
            QStringLiteral("instrText"),
            QStringLiteral("drawing"),
            QStringLiteral("pict"),
            QStringLiteral("object"),
            QStringLiteral("txbxContent"),
            QStringLiteral("sectPr"),
            QStringLiteral("rPr"),
            QStringLiteral("pPr"),
            QStringLiteral("tblPr"),
            QStringLiteral("tblGrid"),
            QStringLiteral("trPr"),
            QStringLiteral("tcPr"),
            QStringLiteral("footnoteReference"),
            QStringLiteral("endnoteReference"),
        };
        if (xml.name() == u"AlternateContent")
            return true;
        return xml.namespaceUri() == W && names.contains(xml.name().toString());
    }

    void readParagraph(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        Block block;
        Paragraph& paragraph = block.paragraph;
        QString styleId;
        QString numId;
        int listLevel = 0;
        int outline = -1;
        Spacing spacing;
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"pPr")) {
                const int pDepth = xml.depth();
                while (xml.nextStartWithin(pDepth)) {
                    if (xml.namespaceUri() != W)
                        continue;
                    const QStringView name = xml.name();
                    if (name == u"pStyle")
                        styleId = wAttr(xml, u"val");
                    else if (name == u"ilvl")
                        listLevel = std::clamp(wAttr(xml, u"val").toInt(), 0, 8);
                    else if (name == u"numId")
                        numId = wAttr(xml, u"val");
                    else if (name == u"outlineLvl")
                        outline = wAttr(xml, u"val").toInt();
                    else if (name == u"spacing")
                        spacing = Spacing::read(xml);
                    else if (name == u"jc") {
                        const QString value = wAttr(xml, u"val");
                        if (value == QLatin1String("center"))
                            paragraph.format.setAlignment(Qt::AlignHCenter);
                        else if (value == QLatin1String("right") || value == QLatin1String("end"))
                            paragraph.format.setAlignment(Qt::AlignRight);
                        else if (value == QLatin1String("both") || value == QLatin1String("distribute"))
                            paragraph.format.setAlignment(Qt::AlignJustify);
                    } else if (name == u"rPr" || name == u"sectPr" || name == u"pPrChange") {
                        xml.skipElement();
                    }
                }
                paragraph.charFormat = m_defaultFormat;
                paragraph.charFormat.merge(resolvedFormat(styleId));
            } else if (isW(xml, u"r")) {
                readRun(xml, paragraph, styleId);
            } else if (isW(xml, u"tbl")) { // not allowed here, but keep its text
                readTable(xml, blocks);
            } else if (skipped(xml)) {
                xml.skipElement();
            }
        }
        Spacing resolved = m_defaultSpacing;
        resolved.merge(resolvedSpacing(styleId));
        resolved.merge(spacing);
        resolved.applyTo(paragraph.format);
        int level = outline >= 0 && outline < 6 ? outline + 1 : headingLevel(styleId);
        if (level)
            paragraph.format.setHeadingLevel(level);
        if (!numId.isEmpty() && numId != QLatin1String("0") && !level)
            paragraph.list = ListRef{numId, listLevel, isOrdered(numId, listLevel)};
        blocks.push_back(std::move(block));
    }

    void readRun(SafeXmlReader& xml, Paragraph& paragraph, const QString& styleId)
    {
        QTextCharFormat format = m_defaultFormat;
        format.merge(resolvedFormat(styleId));
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() != W)
                continue;
            const QStringView name = xml.name();
            if (name == u"rPr")
                readRunProperties(xml, format);
            else if (name == u"t")
                append(paragraph, xml.readText(), format);
            else if (name == u"tab")
                append(paragraph, QStringLiteral("\t"), format);
            else if (name == u"br" || name == u"cr")
                append(paragraph, QString(QChar::LineSeparator), format);
            else if (name == u"noBreakHyphen")
                append(paragraph, QStringLiteral("-"), format);
            else if (skipped(xml))
                xml.skipElement();
        }
    }

    void readTable(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        auto table = std::make_shared<Table>();
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"tr")) {
                table->rows.emplace_back();
            } else if (isW(xml, u"tc") && !table->rows.empty()) {
                Cell cell;
                int merge = 0;
                const int cDepth = xml.depth();
                while (xml.nextStartWithin(cDepth)) {
                    if (isW(xml, u"tcPr")) {
                        const int pDepth = xml.depth();
                        while (xml.nextStartWithin(pDepth)) {
                            if (isW(xml, u"gridSpan"))
                                cell.columnSpan = std::clamp(wAttr(xml, u"val").toInt(), 1, 64);
                            else if (isW(xml, u"vMerge"))
                                merge = wAttr(xml, u"val") == QLatin1String("restart") ? 1 : 2;
                        }
                    } else if (isW(xml, u"p")) {
                        readParagraph(xml, cell.blocks);
                    } else if (isW(xml, u"tbl")) {
                        readTable(xml, cell.blocks);
                    } else if (skipped(xml)) {
                        xml.skipElement();
                    }
                }
                cell.verticalMerge = merge;
                table->rows.back().push_back(std::move(cell));
            } else if (skipped(xml)) {
                xml.skipElement();
            }
        }
        resolveVerticalMerges(*table);
        Block block;
        block.table = std::move(table);
        blocks.push_back(std::move(block));
    }

    ZipPackage& m_package;
    QHash<QString, Style> m_styles;
    QTextCharFormat m_defaultFormat;
    Spacing m_defaultSpacing;
    QString m_minorFont;
    QString m_majorFont;
    Numbering m_numbering;
};

} // namespace

bool recognises(const ZipPackage& package)
{
    return package.contains(QStringLiteral("[Content_Types].xml")) &&
           (package.contains(QStringLiteral("word/document.xml")) || package.contains(QStringLiteral("_rels/.rels")));
}

void read(ZipPackage& package, QTextDocument& document)
{
    Reader(package).read(document);
}

} // namespace morphlane::DocxReader
