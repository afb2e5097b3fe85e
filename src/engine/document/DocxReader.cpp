#include "document/DocxReader.h"

#include "document/DocumentModel.h"
#include "document/DocxNumbering.h"
#include "document/DocxXml.h"
#include "document/SafeXml.h"
#include "document/ZipPackage.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace morphlane::DocxReader {

namespace {

using namespace DocumentModel;
using namespace DocxXml;

// Each namespace as transitional documents write it, and as strict ones (ISO/IEC 29500 strict) do.
const QString DRAWING = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString DRAWING_STRICT = QStringLiteral("http://purl.oclc.org/ooxml/drawingml/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString R_STRICT = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString MATH = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/math");
const QString MATH_STRICT = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/math");
const QString MC = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
const QString VML = QStringLiteral("urn:schemas-microsoft-com:vml");

bool isDrawingNamespace(QStringView ns)
{
    return ns == DRAWING || ns == DRAWING_STRICT;
}

/// A relationship id attribute (r:id, r:embed).
QString rAttr(SafeXmlReader& xml, QStringView name)
{
    QString value = xml.attribute(R, name);
    return value.isEmpty() ? xml.attribute(R_STRICT, name) : value;
}

/// A length of a VML style ("width:120pt;height:3in") in points.
std::optional<double> vmlLength(const QString& style, QStringView property)
{
    for (const QString& part : style.split(QLatin1Char(';'))) {
        const auto colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0 || QStringView(part).left(colon).trimmed() != property)
            continue;
        const QString value = part.mid(colon + 1).trimmed();
        static const std::pair<const char*, double> units[] = {{"pt", 1},         {"in", 72},   {"cm", 72 / 2.54},
                                                               {"mm", 72 / 25.4}, {"px", 0.75}, {"pc", 12}};
        for (const auto& [unit, factor] : units) {
            if (value.endsWith(QLatin1String(unit))) {
                bool ok = false;
                const double number = value.chopped(2).toDouble(&ok);
                if (ok && std::isfinite(number) && number > 0)
                    return number * factor;
            }
        }
    }
    return std::nullopt;
}

/// The size of text where neither the document's defaults nor its styles give one, in points.
constexpr int defaultPointSize = 11;

/// An ST_OnOff attribute value.
bool isTrue(const QString& value)
{
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("on");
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

struct NumberingTarget {
    QString numId;
    int level = -1; // -1: not given
};

struct Style {
    QString name;
    QString basedOn;
    QTextCharFormat format;
    Spacing spacing;
    int outlineLevel = -1;
    NumberingTarget numbering;
};

/// One level of a numbering definition (w:lvl).
using Relationships = QHash<QString, QString>;

class Reader {
public:
    explicit Reader(ZipPackage& package)
        : m_package(package)
    {
    }

    void read(QTextDocument& document)
    {
        const QString main = mainPart();
        const QString folder = folderOf(main);
        QString stylesPart = QStringLiteral("word/styles.xml");
        QString numberingPart = QStringLiteral("word/numbering.xml");
        QString themePart, footnotesPart, endnotesPart, settingsPart;
        const auto rels = relationships(main);
        for (const Relationship& rel : rels) {
            const auto path = resolvePackagePath(folder, rel.target);
            if (!path)
                continue;
            if (rel.type.endsWith(QLatin1String("/styles")))
                stylesPart = *path;
            else if (rel.type.endsWith(QLatin1String("/numbering")))
                numberingPart = *path;
            else if (rel.type.endsWith(QLatin1String("/theme")))
                themePart = *path;
            else if (rel.type.endsWith(QLatin1String("/footnotes")))
                footnotesPart = *path;
            else if (rel.type.endsWith(QLatin1String("/endnotes")))
                endnotesPart = *path;
            else if (rel.type.endsWith(QLatin1String("/settings")))
                settingsPart = *path;
        }
        // Inflate the main parts before parsing any, so that a package over the size limits costs no parsing.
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
        if (!m_defaultFormat.hasProperty(QTextFormat::FontPointSize) &&
            !resolvedFormat(m_defaultParagraphStyle).hasProperty(QTextFormat::FontPointSize)) {
            // The format leaves the size of text that names none to the reader: 11 points, what a new word
            // processor document has (laid out at 72 dpi, a pixel is a point).
            QFont font = document.defaultFont();
            font.setPixelSize(defaultPointSize);
            document.setDefaultFont(font);
        }
        if (numbering)
            m_numbering.read(*numbering);
        if (!settingsPart.isEmpty())
            if (const auto settings = m_package.read(settingsPart))
                readSettings(*settings);
        std::vector<Block> blocks;
        setPart(main, rels);
        SafeXmlReader xml(*body);
        bool hasBody = false;
        m_body = &blocks;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && isW(xml, u"body")) {
                hasBody = true;
                readBlocks(xml, blocks);
            }
        }
        m_body = nullptr;
        if (!hasBody) // a main part of an unknown vocabulary: nothing of it could be shown
            throw std::runtime_error("DOCX: no document body");
        m_pageBreakPending = false;
        // Notes follow the text, in the order of their marks.
        appendNotes(footnotesPart, u"footnote", m_footnotes, blocks);
        appendNotes(endnotesPart, u"endnote", m_endnotes, blocks);
        build(blocks, sections(blocks), document);
    }

private:
    struct Relationship {
        QString id;
        QString type;
        QString target;
    };

    static QString folderOf(const QString& part)
    {
        const auto slash = part.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : part.left(slash);
    }

    std::vector<Relationship> relationships(const QString& part)
    {
        const auto slash = part.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : part.left(slash) + QLatin1Char('/');
        const QString relsName = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
        std::vector<Relationship> result;
        const auto data = m_package.read(relsName);
        if (!data)
            return result;
        SafeXmlReader xml(*data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            const auto attributes = xml.xml().attributes();
            if (xml.isStart() && xml.name() == u"Relationship" &&
                attributes.value(QLatin1String("TargetMode")) != u"External")
                result.push_back({attributes.value(QLatin1String("Id")).toString(),
                                  attributes.value(QLatin1String("Type")).toString(),
                                  attributes.value(QLatin1String("Target")).toString()});
        }
        return result;
    }

    /// Makes `part` the one whose relationships ids refer to.
    void setPart(const QString& part, const std::vector<Relationship>& rels)
    {
        m_rels.clear();
        const QString folder = folderOf(part);
        for (const Relationship& rel : rels)
            if (const auto path = resolvePackagePath(folder, rel.target))
                m_rels.insert(rel.id, *path);
    }

    QString mainPart()
    {
        for (const Relationship& rel : relationships(QString())) {
            if (rel.type.endsWith(QLatin1String("/officeDocument"))) {
                if (auto path = resolvePackagePath(QString(), rel.target))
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
            if (!isWordNamespace(xml.namespaceUri()))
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
            else if (name == u"vanish")
                format.setProperty(hiddenProperty, onOff(xml));
            else if (name == u"vertAlign") {
                const QString value = wAttr(xml, u"val");
                format.setVerticalAlignment(value == QLatin1String("superscript") ? QTextCharFormat::AlignSuperScript
                                            : value == QLatin1String("subscript") ? QTextCharFormat::AlignSubScript
                                                                                  : QTextCharFormat::AlignNormal);
            } else if (name == u"sz") {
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

    NumberingTarget resolvedNumbering(const QString& styleId, int guard = 0)
    {
        const auto it = m_styles.constFind(styleId);
        if (it == m_styles.constEnd() || guard > 20)
            return {};
        NumberingTarget target = it->basedOn.isEmpty() ? NumberingTarget() : resolvedNumbering(it->basedOn, guard + 1);
        if (!it->numbering.numId.isEmpty())
            target.numId = it->numbering.numId;
        if (it->numbering.level >= 0)
            target.level = it->numbering.level;
        return target;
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
            if (xml.isStart() && isDrawingNamespace(xml.namespaceUri())) {
                if (xml.name() == u"majorFont")
                    font = &m_majorFont;
                else if (xml.name() == u"minorFont")
                    font = &m_minorFont;
                else if (xml.name() == u"latin" && font)
                    *font = xml.attribute(QString(), u"typeface");
            } else if (xml.isEnd() && isDrawingNamespace(xml.namespaceUri()) &&
                       (xml.name() == u"majorFont" || xml.name() == u"minorFont")) {
                font = nullptr;
            }
        }
    }

    void readSettings(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        while (xml.next() != QXmlStreamReader::EndDocument)
            if (xml.isStart() && isW(xml, u"evenAndOddHeaders"))
                m_evenAndOdd = onOff(xml);
    }

    static NumberingTarget readNumberingTarget(SafeXmlReader& xml)
    {
        NumberingTarget target;
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"ilvl"))
                target.level = std::clamp(wAttr(xml, u"val").toInt(), 0, 8);
            else if (isW(xml, u"numId"))
                target.numId = wAttr(xml, u"val");
        }
        return target;
    }

    void readStyles(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart())
                continue;
            if (isW(xml, u"rPrDefault")) {
                const int depth = xml.depth();
                while (xml.nextStartWithin(depth))
                    if (isW(xml, u"rPr"))
                        readRunProperties(xml, m_defaultFormat);
            } else if (isW(xml, u"pPrDefault")) {
                const int depth = xml.depth();
                while (xml.nextStartWithin(depth)) {
                    if (isW(xml, u"spacing"))
                        m_defaultSpacing = Spacing::read(xml);
                }
            } else if (isW(xml, u"style")) {
                const QString id = wAttr(xml, u"styleId");
                // Paragraphs that name no style have the default paragraph style.
                if (wAttr(xml, u"type") == QLatin1String("paragraph") && isTrue(wAttr(xml, u"default")) &&
                    m_defaultParagraphStyle.isEmpty())
                    m_defaultParagraphStyle = id;
                Style style;
                const int depth = xml.depth();
                while (xml.nextStartWithin(depth)) {
                    if (!isWordNamespace(xml.namespaceUri()))
                        continue;
                    if (xml.name() == u"name")
                        style.name = wAttr(xml, u"val");
                    else if (xml.name() == u"basedOn")
                        style.basedOn = wAttr(xml, u"val");
                    else if (xml.name() == u"outlineLvl")
                        style.outlineLevel = wAttr(xml, u"val").toInt();
                    else if (xml.name() == u"spacing")
                        style.spacing = Spacing::read(xml);
                    else if (xml.name() == u"numPr")
                        style.numbering = readNumberingTarget(xml);
                    else if (xml.name() == u"rPr")
                        readRunProperties(xml, style.format);
                    else if (xml.name() == u"tblStylePr")
                        xml.skipElement();
                }
                m_styles.insert(id, style);
            }
        }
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
            else if (isW(xml, u"sectPr") && &blocks == m_body)
                m_lastSection = readSection(xml); // the last section's
            else if (alternative(xml) || skipped(xml))
                xml.skipElement();
            // other elements (sdt, customXml, ins…) are entered: their paragraphs count
        }
    }

    /// Of markup-compatibility alternatives, the first choice counts: true for the others and the fallback,
    /// which are to be skipped.
    bool alternative(SafeXmlReader& xml)
    {
        if (xml.namespaceUri() != MC)
            return false;
        if (xml.name() == u"AlternateContent") {
            while (!m_choiceTaken.empty() && m_choiceTaken.back() >= xml.depth())
                m_choiceTaken.pop_back();
            return false;
        }
        if (xml.name() == u"Choice") {
            if (!m_choiceTaken.empty() && m_choiceTaken.back() == xml.depth())
                return true;
            m_choiceTaken.push_back(xml.depth());
            return false;
        }
        return xml.name() == u"Fallback";
    }

    static bool skipped(SafeXmlReader& xml)
    {
        static const QStringList names = {
            QStringLiteral("del"),       QStringLiteral("moveFrom"), QStringLiteral("delText"),
            QStringLiteral("instrText"), QStringLiteral("rPr"),      QStringLiteral("pPr"),
            QStringLiteral("tblPr"),     QStringLiteral("tblGrid"),  QStringLiteral("trPr"),
            QStringLiteral("tcPr"),      QStringLiteral("sectPr"),   QStringLiteral("delInstrText"),
        };
        return isWordNamespace(xml.namespaceUri()) && names.contains(xml.name().toString());
    }

    /// A section as its properties say: the page, the parts of its headers and footers (empty where it keeps
    /// the section before's), and whether it goes on in the page of the section before.
    struct SectionRead {
        std::size_t firstBlock = 0;
        PageSetup page;
        QString headers[3], footers[3];
        bool continuous = false;
    };

    SectionRead readSection(SafeXmlReader& xml)
    {
        SectionRead section;
        PageSetup& page = section.page;
        page.evenAndOdd = m_evenAndOdd;
        const auto twipsOf = [&](QStringView name, double fallback) {
            bool ok = false;
            const double value = wAttr(xml, name).toDouble(&ok);
            return ok && std::isfinite(value) && value >= 0 && value <= 31680 * 4 ? value / 20 : fallback;
        };
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"type")) {
                section.continuous = wAttr(xml, u"val") == QLatin1String("continuous");
            } else if (isW(xml, u"pgSz")) {
                page.width = std::clamp(twipsOf(u"w", 612), 72.0, 1584.0 * 2);
                page.height = std::clamp(twipsOf(u"h", 792), 72.0, 1584.0 * 2);
            } else if (isW(xml, u"pgMar")) {
                page.top = std::abs(twipsOf(u"top", 72));
                page.bottom = std::abs(twipsOf(u"bottom", 72));
                page.left = twipsOf(u"left", 72);
                page.right = twipsOf(u"right", 72);
                page.header = twipsOf(u"header", 36);
                page.footer = twipsOf(u"footer", 36);
            } else if (isW(xml, u"titlePg")) {
                page.titlePage = onOff(xml);
            } else if (isW(xml, u"headerReference") || isW(xml, u"footerReference")) {
                const QString type = wAttr(xml, u"type");
                const int kind = type == QLatin1String("first")  ? PageSetup::first
                                 : type == QLatin1String("even") ? PageSetup::even
                                                                 : PageSetup::others;
                (xml.name() == u"headerReference" ? section.headers : section.footers)[kind] =
                    m_rels.value(rAttr(xml, u"id"));
            }
        }
        // The area left for the text must hold a line.
        if (page.left + page.right > page.width - 72)
            page.left = page.right = 54;
        if (page.top + page.bottom > page.height - 72)
            page.top = page.bottom = 54;
        return section;
    }

    /// The sections read, each with its headers and footers: a section without a header or footer of a kind
    /// keeps the one of the section before, and a continuous section on a page of the same size and margins
    /// goes on in the one before.
    std::vector<Section> sections(std::vector<Block>& blocks)
    {
        std::vector<SectionRead> read = std::move(m_sections);
        read.push_back(std::move(m_lastSection));
        read.back().firstBlock = m_sectionStart;
        std::vector<Section> sections;
        QHash<QString, std::vector<Block>> parts; // each part read once
        const auto blocksOf = [&](const QString& part) -> const std::vector<Block>& {
            auto found = parts.find(part);
            if (found == parts.end())
                found = parts.insert(part, readFurniture(part));
            return *found;
        };
        for (std::size_t i = 0; i < read.size(); ++i) {
            SectionRead& section = read[i];
            for (int kind = 0; kind < 3; ++kind) {
                if (i > 0 && section.headers[kind].isEmpty())
                    section.headers[kind] = read[i - 1].headers[kind];
                if (i > 0 && section.footers[kind].isEmpty())
                    section.footers[kind] = read[i - 1].footers[kind];
            }
            if (!sections.empty() && section.continuous && samePageGeometry(sections.back().page, section.page)) {
                if (section.firstBlock < blocks.size() && !blocks[section.firstBlock].table) {
                    QTextBlockFormat& format = blocks[section.firstBlock].paragraph.format;
                    format.setPageBreakPolicy(format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
                }
                continue;
            }
            Section kept{sections.empty() ? 0 : section.firstBlock, std::move(section.page)};
            for (int kind = 0; kind < 3; ++kind) {
                if (!section.headers[kind].isEmpty())
                    kept.page.headers[kind] = blocksOf(section.headers[kind]);
                if (!section.footers[kind].isEmpty())
                    kept.page.footers[kind] = blocksOf(section.footers[kind]);
            }
            sections.push_back(std::move(kept));
        }
        return sections;
    }

    /// The paragraphs of a header or footer part.
    std::vector<Block> readFurniture(const QString& part)
    {
        std::vector<Block> blocks;
        const auto data = m_package.read(part);
        if (!data)
            return blocks;
        m_inFurniture = true;
        setPart(part, relationships(part));
        SafeXmlReader xml(*data);
        while (xml.next() != QXmlStreamReader::EndDocument)
            if (xml.isStart() && (isW(xml, u"hdr") || isW(xml, u"ftr")))
                readBlocks(xml, blocks);
        m_inFurniture = false;
        return blocks;
    }

    /// The notes of `part` ("footnote" or "endnote" elements) whose marks the text showed, after `blocks`.
    void appendNotes(const QString& part, QStringView element, const QHash<QString, int>& numbers,
                     std::vector<Block>& blocks)
    {
        if (part.isEmpty() || numbers.isEmpty())
            return;
        const auto data = m_package.read(part);
        if (!data)
            return;
        setPart(part, relationships(part));
        std::map<int, std::vector<Block>> notes;
        SafeXmlReader xml(*data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart() || !isW(xml, element))
                continue;
            const auto number = numbers.constFind(wAttr(xml, u"id"));
            if (number == numbers.constEnd()) {
                xml.skipElement(); // separators, and notes the text does not refer to
                continue;
            }
            m_noteMark = noteMark(*number, element == u"endnote");
            readBlocks(xml, notes[*number]);
        }
        m_noteMark.clear();
        if (notes.empty())
            return;
        const bool footnotes = element == u"footnote";
        blocks.emplace_back(); // a blank line between the text and its notes
        if (footnotes)
            blocks.back().paragraph.format.setProperty(footnoteProperty, 0);
        for (auto& [number, note] : notes) {
            if (footnotes)
                setFootnote(note, number);
            for (Block& block : note)
                blocks.push_back(std::move(block));
        }
    }

    void readParagraph(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        Block block;
        Paragraph& paragraph = block.paragraph;
        QString styleId = m_defaultParagraphStyle;
        NumberingTarget numbering;
        int outline = -1;
        std::optional<SectionRead> sectionEnd;
        Spacing spacing;
        // Text boxes and shapes anchored in this paragraph: their paragraphs follow it.
        std::vector<Block> anchored;
        std::swap(anchored, m_anchored);
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"pPr")) {
                const int pDepth = xml.depth();
                while (xml.nextStartWithin(pDepth)) {
                    if (!isWordNamespace(xml.namespaceUri()))
                        continue;
                    const QStringView name = xml.name();
                    if (name == u"pStyle")
                        styleId = wAttr(xml, u"val");
                    else if (name == u"numPr")
                        numbering = readNumberingTarget(xml);
                    else if (name == u"outlineLvl")
                        outline = wAttr(xml, u"val").toInt();
                    else if (name == u"spacing")
                        spacing = Spacing::read(xml);
                    else if (name == u"pageBreakBefore" && onOff(xml))
                        paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    else if (name == u"jc") {
                        const QString value = wAttr(xml, u"val");
                        if (value == QLatin1String("center"))
                            paragraph.format.setAlignment(Qt::AlignHCenter);
                        else if (value == QLatin1String("right") || value == QLatin1String("end"))
                            paragraph.format.setAlignment(Qt::AlignRight);
                        else if (value == QLatin1String("both") || value == QLatin1String("distribute"))
                            paragraph.format.setAlignment(Qt::AlignJustify);
                    } else if (name == u"sectPr") {
                        if (&blocks == m_body)
                            sectionEnd = readSection(xml); // the section this paragraph ends
                        else
                            xml.skipElement();
                    } else if (name == u"rPr" || name == u"pPrChange") {
                        xml.skipElement();
                    }
                }
                paragraph.charFormat = m_defaultFormat;
                paragraph.charFormat.merge(resolvedFormat(styleId));
            } else if (isW(xml, u"r")) {
                readRun(xml, paragraph, styleId);
            } else if (isW(xml, u"tbl")) { // not allowed here, but keep its text
                readTable(xml, blocks);
            } else if (xml.name() == u"t" && (xml.namespaceUri() == MATH || xml.namespaceUri() == MATH_STRICT)) {
                // a formula, as its text
                QTextCharFormat format = m_defaultFormat;
                format.merge(resolvedFormat(styleId));
                format.setFontItalic(true);
                append(paragraph, xml.readText(), format);
            } else if (isW(xml, u"fldSimple")) {
                const QString instruction = wAttr(xml, u"instr").trimmed();
                if (m_inFurniture && instruction.startsWith(QLatin1String("PAGE"), Qt::CaseInsensitive)) {
                    QTextCharFormat format = m_defaultFormat;
                    format.merge(resolvedFormat(styleId));
                    append(paragraph, QString(QChar(pageNumberMark)), format);
                    xml.skipElement();
                } else if (m_inFurniture && instruction.startsWith(QLatin1String("NUMPAGES"), Qt::CaseInsensitive)) {
                    QTextCharFormat format = m_defaultFormat;
                    format.merge(resolvedFormat(styleId));
                    append(paragraph, QString(QChar(pageCountMark)), format);
                    xml.skipElement();
                }
                // else its runs hold the result as last shown: entered
            } else if (alternative(xml) || skipped(xml)) {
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
        NumberingTarget target = resolvedNumbering(styleId);
        if (!numbering.numId.isEmpty())
            target.numId = numbering.numId;
        if (numbering.level >= 0)
            target.level = numbering.level;
        if (!target.numId.isEmpty() && target.numId != QLatin1String("0")) {
            if (auto found = m_numbering.label(target.numId, std::max(0, target.level), level > 0)) {
                if (found->list) {
                    paragraph.list = found->list;
                } else if (!found->text.isEmpty()) {
                    QTextCharFormat format = paragraph.charFormat;
                    if (!paragraph.runs.empty())
                        format = paragraph.runs.front().format;
                    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
                    paragraph.runs.insert(paragraph.runs.begin(), Run{found->text, format, {}});
                    if (!level)
                        paragraph.format.setIndent(std::max(0, target.level) + 1);
                }
            }
        }
        dropHidden(paragraph);
        if (m_pageBreakPending) {
            paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            m_pageBreakPending = false;
        }
        splitAtPageBreaks(std::move(block), blocks);
        for (Block& box : m_anchored)
            blocks.push_back(std::move(box));
        std::swap(anchored, m_anchored);
        if (sectionEnd) {
            // The next section begins on a page of its own, unless it says it continues this one.
            sectionEnd->firstBlock = m_sectionStart;
            m_sections.push_back(std::move(*sectionEnd));
            m_sectionStart = blocks.size();
            m_pageBreakPending = true;
        }
    }

    /// Runs hidden by w:vanish are not shown.
    static void dropHidden(Paragraph& paragraph)
    {
        std::erase_if(paragraph.runs, [](const Run& run) { return run.format.boolProperty(hiddenProperty); });
        for (Run& run : paragraph.runs)
            run.format.clearProperty(hiddenProperty);
    }

    /// A paragraph with page breaks (a form feed in its text) becomes one paragraph per page.
    static void splitAtPageBreaks(Block block, std::vector<Block>& blocks)
    {
        const bool any = std::any_of(block.paragraph.runs.begin(), block.paragraph.runs.end(),
                                     [](const Run& run) { return run.text.contains(QLatin1Char('\f')); });
        if (!any) {
            blocks.push_back(std::move(block));
            return;
        }
        Block current;
        current.paragraph.format = block.paragraph.format;
        current.paragraph.charFormat = block.paragraph.charFormat;
        current.paragraph.list = block.paragraph.list;
        for (Run& run : block.paragraph.runs) {
            if (run.picture || !run.text.contains(QLatin1Char('\f'))) {
                current.paragraph.runs.push_back(std::move(run));
                continue;
            }
            const QStringList pieces = run.text.split(QLatin1Char('\f'));
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) {
                    Block next;
                    next.paragraph.format = block.paragraph.format;
                    next.paragraph.format.setHeadingLevel(0);
                    next.paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    next.paragraph.charFormat = block.paragraph.charFormat;
                    blocks.push_back(std::move(current));
                    current = std::move(next);
                }
                append(current.paragraph, pieces[i], run.format);
            }
        }
        blocks.push_back(std::move(current));
    }

    void readRun(SafeXmlReader& xml, Paragraph& paragraph, const QString& styleId)
    {
        QTextCharFormat format = m_defaultFormat;
        format.merge(resolvedFormat(styleId));
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            const QStringView name = xml.name();
            if (!isWordNamespace(xml.namespaceUri())) {
                if (alternative(xml))
                    xml.skipElement();
                else if ((name == u"pict" || name == u"shape" || name == u"rect" || name == u"roundrect" ||
                          name == u"oval") &&
                         xml.namespaceUri() == VML)
                    m_vmlStyle = xml.attribute(QString(), u"style");
                else if (name == u"imagedata" && xml.namespaceUri() == VML)
                    picture(rAttr(xml, u"id"), vmlLength(m_vmlStyle, u"width").value_or(0),
                            vmlLength(m_vmlStyle, u"height").value_or(0), paragraph, format);
                else if (name == u"inline" || name == u"anchor")
                    m_extent.reset();
                else if (name == u"extent" && !m_extent)
                    m_extent = QSizeF(xml.attribute(QString(), u"cx").toDouble() / 12700,
                                      xml.attribute(QString(), u"cy").toDouble() / 12700);
                else if (name == u"pic" && !xml.namespaceUri().contains(u"wordprocessing"))
                    readPicture(xml, paragraph, format);
                else if (name == u"chart" || name == u"relIds")
                    drawingText(xml);
                continue;
            }
            if (name == u"rPr")
                readRunProperties(xml, format);
            else if (name == u"t") {
                const QString text = xml.readText();
                if (!m_fieldResultReplaced)
                    append(paragraph, text, format);
            } else if (name == u"tab" || name == u"ptab")
                append(paragraph, QStringLiteral("\t"), format);
            else if (name == u"br" || name == u"cr") {
                const QString type = wAttr(xml, u"type");
                append(paragraph, type == QLatin1String("page") ? QStringLiteral("\f") : QString(QChar::LineSeparator),
                       format);
            } else if (name == u"noBreakHyphen")
                append(paragraph, QStringLiteral("-"), format);
            else if (name == u"sym") {
                bool ok = false;
                const uint code = wAttr(xml, u"char").toUInt(&ok, 16);
                // symbol fonts map their glyphs to U+F0xx; those above U+F020 are mostly bullets and arrows
                if (ok && code >= 0x20 && code < 0xD800)
                    append(paragraph, QString(QChar(char16_t(code >= 0xF000 ? u'\u2022' : code))), format);
            } else if (name == u"footnoteReference" || name == u"endnoteReference") {
                const bool endnote = name == u"endnoteReference";
                auto& numbers = endnote ? m_endnotes : m_footnotes;
                const QString id = wAttr(xml, u"id");
                if (!numbers.contains(id))
                    numbers.insert(id, static_cast<int>(numbers.size()) + 1);
                QTextCharFormat mark = format;
                mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                if (!endnote)
                    mark.setProperty(footnoteProperty, numbers.value(id));
                append(paragraph, noteMark(numbers.value(id), endnote), mark);
            } else if (name == u"footnoteRef" || name == u"endnoteRef") {
                QTextCharFormat mark = format;
                mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                append(paragraph, m_noteMark, mark);
                append(paragraph, QStringLiteral(" "), format);
            } else if (name == u"fldChar") {
                // A header's page number shows the page it is drawn on, not the number the file last showed.
                const QString type = wAttr(xml, u"fldCharType");
                if (type == QLatin1String("begin")) {
                    m_fieldInstruction.clear();
                    m_furnitureField = 0;
                } else if (type == QLatin1String("separate") && m_furnitureField) {
                    append(paragraph, QString(QChar(m_furnitureField)), format);
                    m_fieldResultReplaced = true;
                } else if (type == QLatin1String("end")) {
                    if (m_furnitureField && !m_fieldResultReplaced) // a field without a result
                        append(paragraph, QString(QChar(m_furnitureField)), format);
                    m_fieldResultReplaced = false;
                    m_furnitureField = 0;
                }
            } else if (name == u"instrText") {
                m_fieldInstruction += xml.readText();
                const QString instruction = m_fieldInstruction.trimmed();
                if (m_inFurniture &&
                    (instruction == QLatin1String("PAGE") || instruction.startsWith(QLatin1String("PAGE "))))
                    m_furnitureField = pageNumberMark;
                else if (m_inFurniture && instruction.startsWith(QLatin1String("NUMPAGES")))
                    m_furnitureField = pageCountMark;
            } else if (name == u"txbxContent") {
                std::vector<Block> box;
                readBlocks(xml, box);
                for (Block& block : box)
                    m_anchored.push_back(std::move(block));
            } else if (alternative(xml) || skipped(xml)) {
                xml.skipElement();
            }
        }
    }

    /// A DrawingML picture (pic:pic): its image part and its own size, else the drawing's.
    void readPicture(SafeXmlReader& xml, Paragraph& paragraph, const QTextCharFormat& format)
    {
        QString id;
        std::optional<QSizeF> size;
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.name() == u"blip" && isDrawingNamespace(xml.namespaceUri()))
                id = rAttr(xml, u"embed");
            else if (xml.name() == u"ext" && isDrawingNamespace(xml.namespaceUri()) && !size)
                size = QSizeF(xml.attribute(QString(), u"cx").toDouble() / 12700,
                              xml.attribute(QString(), u"cy").toDouble() / 12700);
        }
        if (!size || size->isEmpty())
            size = m_extent;
        picture(id, size ? size->width() : 0, size ? size->height() : 0, paragraph, format);
    }

    void picture(const QString& id, double width, double height, Paragraph& paragraph, const QTextCharFormat& format)
    {
        const QString part = m_rels.value(id);
        if (part.isEmpty())
            return;
        if (const auto data = m_package.read(part))
            appendPicture(paragraph, *data, width, height, format);
    }

    /// The text a chart or a diagram shows (titles, categories, series names and labels), as a paragraph after
    /// the one it stands in.
    void drawingText(SafeXmlReader& xml)
    {
        QStringList ids;
        for (const auto& attribute : xml.xml().attributes())
            if ((attribute.namespaceUri() == R || attribute.namespaceUri() == R_STRICT) &&
                (attribute.name() == u"id" || attribute.name() == u"dm"))
                ids << attribute.value().toString();
        Block block;
        for (const QString& id : ids) {
            const QString part = m_rels.value(id);
            if (part.isEmpty() || !part.endsWith(QLatin1String(".xml")))
                continue;
            const auto data = m_package.read(part);
            if (!data)
                continue;
            SafeXmlReader chart(*data);
            const auto add = [&](const QString& text) {
                if (text.trimmed().isEmpty())
                    return;
                if (!block.paragraph.runs.empty())
                    append(block.paragraph, QStringLiteral(" "), m_defaultFormat);
                append(block.paragraph, text.trimmed(), m_defaultFormat);
            };
            while (chart.next() != QXmlStreamReader::EndDocument) {
                if (!chart.isStart())
                    continue;
                if (chart.name() == u"t") { // titles and a diagram's text
                    add(chart.readText());
                } else if (chart.name() == u"strCache") { // names of categories and series; numbers are drawn
                    const int depth = chart.depth();
                    while (chart.nextStartWithin(depth))
                        if (chart.name() == u"v")
                            add(chart.readText());
                }
            }
        }
        if (!block.paragraph.runs.empty())
            m_anchored.push_back(std::move(block));
    }

    void readTable(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        auto table = std::make_shared<Table>();
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (isW(xml, u"tr")) {
                table->rows.emplace_back();
            } else if (isW(xml, u"trPr")) {
                // header rows: the first ones marked so
                const int pDepth = xml.depth();
                while (xml.nextStartWithin(pDepth))
                    if (isW(xml, u"tblHeader") && onOff(xml) &&
                        table->headerRows + 1 == static_cast<int>(table->rows.size()))
                        ++table->headerRows;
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
                    } else if (alternative(xml) || skipped(xml)) {
                        xml.skipElement();
                    }
                }
                cell.verticalMerge = merge;
                table->rows.back().push_back(std::move(cell));
            } else if (alternative(xml) || skipped(xml)) {
                xml.skipElement();
            }
        }
        resolveVerticalMerges(*table);
        Block block;
        block.table = std::move(table);
        blocks.push_back(std::move(block));
    }

    static constexpr int hiddenProperty = QTextFormat::UserProperty + 1;

    ZipPackage& m_package;
    Relationships m_rels;
    QHash<QString, Style> m_styles;
    QString m_defaultParagraphStyle;
    QTextCharFormat m_defaultFormat;
    Spacing m_defaultSpacing;
    QString m_minorFont;
    QString m_majorFont;
    DocxNumbering::Numbering m_numbering;
    std::vector<int> m_choiceTaken;
    std::vector<Block> m_anchored;
    std::optional<QSizeF> m_extent;
    QString m_vmlStyle;
    QHash<QString, int> m_footnotes; // note id → number, in the order the text refers to them
    QHash<QString, int> m_endnotes;
    QString m_noteMark;
    QString m_fieldInstruction;
    char16_t m_furnitureField = 0;
    bool m_fieldResultReplaced = false;
    bool m_inFurniture = false;
    bool m_pageBreakPending = false;
    bool m_evenAndOdd = false;
    std::vector<Block>* m_body = nullptr; // the body's blocks while they are read
    std::vector<SectionRead> m_sections;  // the sections the body's paragraphs end
    SectionRead m_lastSection;            // the body's own
    std::size_t m_sectionStart = 0;       // the first block of the section being read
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
