#include "document/OdtReader.h"

#include "document/DocumentModel.h"
#include "document/SafeXml.h"
#include "document/ZipPackage.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morphlane::OdtReader {

namespace {

using namespace DocumentModel;

const QString OFFICE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString STYLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString TEXT = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TABLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString FO = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString DRAW = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString SVG = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString XLINK = QStringLiteral("http://www.w3.org/1999/xlink");

constexpr int maxRepeat = 64; // repeated cells and rows beyond this are left out
// The paragraph family's default style, by a name no style has (names are XML names).
const QString defaultStyle = QStringLiteral("\u0001default");

/// How one level of a list style labels its items.
struct ListLevel {
    bool ordered = false;
    std::optional<QTextListFormat::Style> style;
    QString prefix;
    QString suffix;
    int displayLevels = 1; // how many levels' numbers the label shows ("1.2." shows two)
    int start = 1;
};

/// The counters of one list as its items are met in document order.
struct ListCounters {
    int value[10] = {};
    bool started[10] = {};
    int first[10] = {};      // the number the level started again with
    int generation[10] = {}; // a new list of the text system each time a level starts again
};

struct Style {
    QString parent;
    QTextCharFormat format;
    Qt::Alignment alignment = {};
    QTextFormat::PageBreakFlags pageBreak = QTextFormat::PageBreak_Auto;
    QString masterPage; // a paragraph style that starts a page of this master page
    int outlineLevel = 0;
    QString displayName;
    // Space above and below the paragraph, where the style sets it.
    std::optional<double> spaceAbove, spaceBelow;
    std::optional<bool> contextualSpacing; // none between paragraphs of this same style
};

/// A table column's width as its style gives it: relative (to the other columns) and in points.
struct ColumnWidth {
    double relative = 0;
    std::optional<double> points;
};

/// The space a paragraph leaves above and below itself, in points.
struct ParagraphSpace {
    double above = 0, below = 0;
    bool contextual = false;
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

/// A paragraph margin: a length of zero or more, up to what a word processor allows.
std::optional<double> spaceOf(const QString& length)
{
    static const QRegularExpression zero(QStringLiteral("^0*\\.?0*(pt|px|cm|mm|in|pc)?$"));
    if (!length.trimmed().isEmpty() && zero.match(length.trimmed()).hasMatch())
        return 0.0;
    if (const auto points = pointsOf(length))
        return std::min(*points, 1584.0);
    return std::nullopt;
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
        // Parts saved with a password are encrypted: the manifest says so.
        if (const auto manifest = m_package.read(QStringLiteral("META-INF/manifest.xml")))
            if (manifest->contains("encryption-data"))
                throw PasswordProtected();
        const auto styles = m_package.read(QStringLiteral("styles.xml"));
        const auto content = m_package.read(QStringLiteral("content.xml"));
        if (!content)
            throw std::runtime_error("ODT: no content");
        if (styles)
            readStyles(*styles, false);
        readStyles(*content, true);
        std::vector<Block> blocks;
        SafeXmlReader xml(*content);
        m_body = &blocks;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.isStart() && xml.namespaceUri() == OFFICE && xml.name() == u"text")
                readBlocks(xml, blocks, std::nullopt);
        }
        m_body = nullptr;
        // Notes follow the text: footnotes, then endnotes, each in the order of their marks.
        for (auto* notes : {&m_footnotes, &m_endnotes}) {
            if (notes->empty())
                continue;
            if (notes == &m_endnotes && !notes->front().table) {
                // Endnotes begin a page of their own, where ODF word processors set them.
                QTextBlockFormat& first = notes->front().paragraph.format;
                first.setPageBreakPolicy(first.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            } else {
                blocks.emplace_back();
                if (notes == &m_footnotes)
                    blocks.back().paragraph.format.setProperty(footnoteProperty, 0);
            }
            for (Block& block : *notes)
                blocks.push_back(std::move(block));
        }
        if (styles)
            readMasterPages(*styles);
        // The text starts on the master page its first paragraph names, else "Standard", else the first one.
        if (!m_masters.contains(m_firstMasterPage))
            m_firstMasterPage = m_masters.contains(QStringLiteral("Standard")) ? QStringLiteral("Standard") : m_first;
        std::vector<Section> sections = {{0, pageOf(m_firstMasterPage)}};
        QString current = m_firstMasterPage;
        for (const auto& [firstBlock, master] : m_sectionStarts) {
            if (master == current || !m_masters.contains(master))
                continue;
            sections.push_back({firstBlock, pageOf(master)});
            current = master;
        }
        build(blocks, std::move(sections), document);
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
            if (xml.namespaceUri() == STYLE && name == u"default-style") {
                // the paragraph family's defaults: under every paragraph style
                current = xml.attribute(STYLE, u"family") == QLatin1String("paragraph") ? defaultStyle : QString();
                if (!current.isEmpty())
                    m_styles.insert(current, Style());
            } else if (xml.namespaceUri() == STYLE && name == u"style") {
                current = xml.attribute(STYLE, u"name");
                Style style;
                style.parent = xml.attribute(STYLE, u"parent-style-name");
                style.outlineLevel = xml.attribute(STYLE, u"default-outline-level").toInt();
                style.displayName = xml.attribute(STYLE, u"display-name");
                style.masterPage = xml.attribute(STYLE, u"master-page-name");
                if (automatic || !m_styles.contains(current))
                    m_styles.insert(current, style);
            } else if (xml.namespaceUri() == STYLE && name == u"text-properties" && !current.isEmpty()) {
                readTextProperties(xml, m_styles[current].format);
            } else if (xml.namespaceUri() == STYLE && name == u"paragraph-properties" && !current.isEmpty()) {
                if (xml.attribute(FO, u"break-before") == QLatin1String("page"))
                    m_styles[current].pageBreak |= QTextFormat::PageBreak_AlwaysBefore;
                if (xml.attribute(FO, u"break-after") == QLatin1String("page"))
                    m_styles[current].pageBreak |= QTextFormat::PageBreak_AlwaysAfter;
                Style& style = m_styles[current];
                if (const auto above = spaceOf(xml.attribute(FO, u"margin-top")))
                    style.spaceAbove = above;
                if (const auto below = spaceOf(xml.attribute(FO, u"margin-bottom")))
                    style.spaceBelow = below;
                const QString contextual = xml.attribute(STYLE, u"contextual-spacing");
                if (!contextual.isEmpty())
                    style.contextualSpacing = contextual == QLatin1String("true");
                const QString align = xml.attribute(FO, u"text-align");
                m_styles[current].alignment = align == QLatin1String("center") ? Qt::AlignHCenter
                                              : align == QLatin1String("end") || align == QLatin1String("right")
                                                  ? Qt::AlignRight
                                              : align == QLatin1String("justify") ? Qt::AlignJustify
                                                                                  : Qt::Alignment();
            } else if (xml.namespaceUri() == STYLE && name == u"table-column-properties" && !current.isEmpty()) {
                ColumnWidth width;
                const QString relative = xml.attribute(STYLE, u"rel-column-width");
                if (relative.endsWith(QLatin1Char('*'))) {
                    bool ok = false;
                    const double value = relative.chopped(1).toDouble(&ok);
                    if (ok && std::isfinite(value) && value > 0)
                        width.relative = value;
                }
                width.points = pointsOf(xml.attribute(STYLE, u"column-width"));
                m_columnWidths.insert(current, width);
            } else if (xml.namespaceUri() == TEXT && name == u"list-style") {
                current.clear();
                list = xml.attribute(STYLE, u"name");
            } else if (xml.namespaceUri() == TEXT &&
                       (name == u"list-level-style-number" || name == u"list-level-style-bullet")) {
                const int level = std::clamp(xml.attribute(TEXT, u"level").toInt(), 1, 10);
                ListLevel style;
                const QString format = xml.attribute(STYLE, u"num-format");
                style.ordered = name == u"list-level-style-number" && !format.isEmpty();
                if (style.ordered) {
                    style.style = format == QLatin1String("a")   ? QTextListFormat::ListLowerAlpha
                                  : format == QLatin1String("A") ? QTextListFormat::ListUpperAlpha
                                  : format == QLatin1String("i") ? QTextListFormat::ListLowerRoman
                                  : format == QLatin1String("I") ? QTextListFormat::ListUpperRoman
                                                                 : QTextListFormat::ListDecimal;
                    style.prefix = xml.attribute(STYLE, u"num-prefix");
                    style.suffix = xml.attribute(STYLE, u"num-suffix");
                    style.displayLevels = std::clamp(xml.attribute(TEXT, u"display-levels").toInt(), 1, 10);
                    const QString start = xml.attribute(TEXT, u"start-value");
                    style.start = start.isEmpty() ? 1 : std::clamp(start.toInt(), 0, 32767);
                } else if (name == u"list-level-style-bullet") {
                    const QString bullet = xml.attribute(TEXT, u"bullet-char");
                    if (bullet == QStringLiteral("\u25E6") || bullet == QLatin1String("o"))
                        style.style = QTextListFormat::ListCircle;
                    else if (bullet == QStringLiteral("\u25AA") || bullet == QStringLiteral("\u25A0"))
                        style.style = QTextListFormat::ListSquare;
                }
                m_listStyles[list][level] = style;
            } else if (xml.namespaceUri() == STYLE && name == u"page-layout") {
                current.clear();
                m_pageLayoutName = xml.attribute(STYLE, u"name");
            } else if (xml.namespaceUri() == STYLE && name == u"page-layout-properties") {
                readPageLayout(xml);
            } else if (xml.namespaceUri() == STYLE && (name == u"header-style" || name == u"footer-style")) {
                m_inHeaderStyle = name == u"header-style";
            } else if (xml.namespaceUri() == STYLE && name == u"header-footer-properties") {
                readFurnitureRoom(xml);
            }
        }
    }

    void readPageLayout(SafeXmlReader& xml)
    {
        PageGeometry geometry;
        const auto length = [&](QStringView name, double fallback) {
            return pointsOf(xml.attribute(FO, name)).value_or(fallback);
        };
        geometry.width = std::clamp(length(u"page-width", 612), 72.0, 3168.0);
        geometry.height = std::clamp(length(u"page-height", 792), 72.0, 3168.0);
        geometry.top = length(u"margin-top", 54);
        geometry.bottom = length(u"margin-bottom", 54);
        geometry.left = length(u"margin-left", 54);
        geometry.right = length(u"margin-right", 54);
        if (geometry.left + geometry.right > geometry.width - 72)
            geometry.left = geometry.right = 54;
        if (geometry.top + geometry.bottom > geometry.height - 144)
            geometry.top = geometry.bottom = 54;
        m_pageLayouts.insert(m_pageLayoutName, geometry);
    }

    /// The room a header or footer of the current page layout takes from the text area: its minimum (or fixed)
    /// height, which holds its spacing from the text, and that spacing.
    void readFurnitureRoom(SafeXmlReader& xml)
    {
        PageGeometry& geometry = m_pageLayouts[m_pageLayoutName];
        const QString fixed = xml.attribute(SVG, u"height");
        const double minimum =
            std::clamp(pointsOf(fixed.isEmpty() ? xml.attribute(FO, u"min-height") : fixed).value_or(0), 0.0, 720.0);
        const double spacing = std::clamp(
            pointsOf(xml.attribute(FO, m_inHeaderStyle ? u"margin-bottom" : u"margin-top")).value_or(0), 0.0, 720.0);
        (m_inHeaderStyle ? geometry.headerRoom : geometry.footerRoom) = {
            minimum, spacing, xml.attribute(STYLE, u"dynamic-spacing") == QLatin1String("true")};
    }

    void readMasterPages(const QByteArray& data)
    {
        SafeXmlReader xml(data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart() || xml.namespaceUri() != STYLE || xml.name() != u"master-page")
                continue;
            const QString name = xml.attribute(STYLE, u"name");
            if (m_first.isEmpty())
                m_first = name;
            m_following.insert(name, xml.attribute(STYLE, u"next-style-name"));
            m_masters.insert(name, readMaster(xml));
        }
    }

    /// The pages of a master page (the default page where there is none): when it is followed by another (a
    /// first page of its own), the following one's with the first page's header and footer as its first-page
    /// ones.
    PageSetup pageOf(const QString& master) const
    {
        if (!m_masters.contains(master))
            return {};
        const QString next = m_following.value(master);
        if (next.isEmpty() || next == master || !m_masters.contains(next))
            return m_masters.value(master);
        PageSetup page = m_masters.value(next);
        const PageSetup& opening = *m_masters.constFind(master);
        page.headers[PageSetup::first] = opening.headers[PageSetup::others];
        page.footers[PageSetup::first] = opening.footers[PageSetup::others];
        page.titlePage = true;
        return page;
    }

    PageSetup readMaster(SafeXmlReader& xml)
    {
        PageSetup page;
        const PageGeometry geometry = m_pageLayouts.value(xml.attribute(STYLE, u"page-layout-name"));
        page.width = geometry.width;
        page.height = geometry.height;
        page.left = geometry.left;
        page.right = geometry.right;
        page.header = geometry.top;
        page.footer = geometry.bottom;
        page.top = geometry.top;
        page.bottom = geometry.bottom;
        const int depth = xml.depth();
        bool givenHeaders[3] = {}, givenFooters[3] = {};
        while (xml.nextStartWithin(depth)) {
            const QStringView name = xml.name();
            const bool header = name.startsWith(u"header");
            if (xml.namespaceUri() != STYLE || (!header && !name.startsWith(u"footer")) ||
                xml.attribute(STYLE, u"display") == QLatin1String("false")) {
                xml.skipElement();
                continue;
            }
            const int kind = name.endsWith(u"-first")  ? PageSetup::first
                             : name.endsWith(u"-left") ? PageSetup::even
                                                       : PageSetup::others;
            m_inFurniture = true;
            readBlocks(xml, header ? page.headers[kind] : page.footers[kind], std::nullopt);
            m_inFurniture = false;
            (header ? givenHeaders : givenFooters)[kind] = true;
            if (kind == PageSetup::first)
                page.titlePage = true;
            if (kind == PageSetup::even)
                page.evenAndOdd = true;
        }
        // First and left pages without a header or footer of their own show the others' one.
        for (const int kind : {PageSetup::first, PageSetup::even}) {
            if (!givenHeaders[kind])
                page.headers[kind] = page.headers[PageSetup::others];
            if (!givenFooters[kind])
                page.footers[kind] = page.footers[PageSetup::others];
        }
        // The text area gives the header and footer their room once their text is laid out.
        page.roomInArea = true;
        page.headerRoom = geometry.headerRoom;
        page.footerRoom = geometry.footerRoom;
        return page;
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

    /// The space of `name` and the styles it is based on, over the paragraph defaults.
    ParagraphSpace resolvedSpace(const QString& name) const
    {
        std::vector<const Style*> chain;
        for (auto it = m_styles.constFind(name); it != m_styles.constEnd() && chain.size() <= 20;
             it = m_styles.constFind(it->parent))
            chain.push_back(&*it);
        if (const auto it = m_styles.constFind(defaultStyle); it != m_styles.constEnd())
            chain.push_back(&*it);
        ParagraphSpace space;
        for (auto style = chain.rbegin(); style != chain.rend(); ++style) {
            space.above = (*style)->spaceAbove.value_or(space.above);
            space.below = (*style)->spaceBelow.value_or(space.below);
            space.contextual = (*style)->contextualSpacing.value_or(space.contextual);
        }
        return space;
    }

    /// Gives the paragraph about to be added to `blocks` its space. The space below one paragraph and above the
    /// next add up; the text system keeps the larger of the two, so the sum goes above the second.
    void setSpace(std::vector<Block>& blocks, const QString& styleName, Paragraph& paragraph)
    {
        ParagraphSpace space = resolvedSpace(styleName);
        // A paragraph that begins a page keeps its own space above only.
        const bool follows = m_spaceFlow == &blocks && m_spaceFlowSize == blocks.size() && !blocks.empty() &&
                             !(paragraph.format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
                             !(blocks.back().paragraph.format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter);
        if (follows && space.contextual && m_spaceStyle == styleName) {
            blocks.back().paragraph.format.setBottomMargin(0);
            space.above = 0;
        } else if (follows) {
            space.above += blocks.back().paragraph.format.bottomMargin() / cssPixelsPerPoint;
        }
        // Block margins are in CSS pixels.
        paragraph.format.setTopMargin(space.above * cssPixelsPerPoint);
        paragraph.format.setBottomMargin(space.below * cssPixelsPerPoint);
        m_spaceFlow = &blocks;
        m_spaceFlowSize = blocks.size() + 1;
        m_spaceStyle = styleName;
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
                    inner.style = style;
                    // A list that continues an earlier one of its style goes on numbering where it stopped.
                    const bool continues = xml.attribute(TEXT, u"continue-numbering") == QLatin1String("true") ||
                                           !xml.attribute(TEXT, u"continue-list").isEmpty();
                    if (continues && m_lastListOfStyle.contains(style))
                        inner.key = m_lastListOfStyle.value(style);
                    else
                        inner.key = QStringLiteral("list%1").arg(++m_lists);
                    m_lastListOfStyle.insert(style, inner.key);
                }
                readListItems(xml, blocks, inner);
            } else if (xml.namespaceUri() == TABLE && name == u"table") {
                readTable(xml, blocks);
            } else if (xml.namespaceUri() == DRAW && isShape(name)) {
                // a frame anchored to the page: its picture and text as paragraphs of their own
                Block block;
                std::vector<Block> anchored;
                std::swap(anchored, m_anchored);
                readShape(xml, block.paragraph, QTextCharFormat());
                if (!block.paragraph.runs.empty())
                    blocks.push_back(std::move(block));
                for (Block& inner : m_anchored)
                    blocks.push_back(std::move(inner));
                std::swap(anchored, m_anchored);
            } else if (skipped(xml)) {
                xml.skipElement();
            }
        }
    }

    static bool isShape(QStringView name)
    {
        return name == u"frame" || name == u"custom-shape" || name == u"rect" || name == u"ellipse" ||
               name == u"polygon" || name == u"path" || name == u"g" || name == u"text-box" || name == u"circle" ||
               name == u"line" || name == u"connector" || name == u"polyline" || name == u"regular-polygon";
    }

    /// A drawing element: its pictures go into `paragraph`, its text (a text box, a shape's own text) becomes
    /// paragraphs after it; a formula or chart object shows its text.
    void readShape(SafeXmlReader& xml, Paragraph& paragraph, const QTextCharFormat& format)
    {
        const auto width = pointsOf(xml.attribute(SVG, u"width"));
        const auto height = pointsOf(xml.attribute(SVG, u"height"));
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            const QStringView name = xml.name();
            if (xml.namespaceUri() == DRAW && name == u"image") {
                const QString href = xml.attribute(XLINK, u"href");
                if (const auto path = resolvePackagePath(QString(), href); path && !href.contains(u':'))
                    if (const auto data = m_package.read(*path))
                        appendPicture(paragraph, *data, width.value_or(0), height.value_or(0), format);
                xml.skipElement();
            } else if (xml.namespaceUri() == DRAW && name == u"object") {
                objectText(xml.attribute(XLINK, u"href"));
                xml.skipElement();
            } else if (xml.namespaceUri() == DRAW && isShape(name)) {
                readShape(xml, paragraph, format);
            } else if (xml.namespaceUri() == DRAW && name == u"text-box") {
                std::vector<Block> box;
                readBlocks(xml, box, std::nullopt);
                for (Block& block : box)
                    m_anchored.push_back(std::move(block));
            } else if (xml.namespaceUri() == TEXT && (name == u"p" || name == u"h" || name == u"list")) {
                // a shape's own text
                std::vector<Block> text;
                if (name == u"list") {
                    ListContext list{QStringLiteral("list%1").arg(++m_lists), xml.attribute(TEXT, u"style-name"), 0};
                    readListItems(xml, text, list);
                } else {
                    readParagraph(xml, text, std::nullopt, name == u"h");
                }
                for (Block& block : text)
                    m_anchored.push_back(std::move(block));
            } else {
                xml.skipElement(); // descriptions, titles, glue points, image maps
            }
        }
    }

    /// The text of an embedded object (a formula's annotation, a chart's titles and labels) as a paragraph.
    void objectText(const QString& href)
    {
        QString folder = href;
        if (folder.startsWith(QLatin1String("./")))
            folder = folder.mid(2);
        const auto path = resolvePackagePath(QString(), folder + QStringLiteral("/content.xml"));
        if (!path || href.contains(u':'))
            return;
        const auto data = m_package.read(*path);
        if (!data)
            return;
        Block block;
        SafeXmlReader xml(*data);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (!xml.isStart())
                continue;
            // a formula's text form, and the paragraphs of a chart's titles and legends
            if (xml.name() == u"annotation" || (xml.namespaceUri() == TEXT && xml.name() == u"p")) {
                const QString text = xml.readText().simplified();
                if (text.isEmpty())
                    continue;
                if (!block.paragraph.runs.empty())
                    append(block.paragraph, QStringLiteral(" "), QTextCharFormat());
                append(block.paragraph, text, QTextCharFormat());
            }
        }
        if (!block.paragraph.runs.empty())
            m_anchored.push_back(std::move(block));
    }

    void readListItems(SafeXmlReader& xml, std::vector<Block>& blocks, const ListContext& list)
    {
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() == TEXT && (xml.name() == u"list-item" || xml.name() == u"list-header")) {
                // an item's first paragraph shows its label; a header's shows none
                m_itemLabelPending = xml.name() == u"list-item";
                const QString start = xml.attribute(TEXT, u"start-value");
                if (!start.isEmpty())
                    m_itemStart = std::clamp(start.toInt(), 0, 32767);
                readBlocks(xml, blocks, list);
                m_itemLabelPending = false;
            } else {
                xml.skipElement();
            }
        }
    }

    /// Gives a list item's paragraph its label: counted in its list, a list of the text system where that can
    /// show it, else written out.
    void labelItem(Paragraph& paragraph, const ListContext& list)
    {
        const int level = std::clamp(list.level, 0, 9);
        const QHash<int, ListLevel> styles = m_listStyles.value(list.style);
        const ListLevel style = styles.value(level + 1);
        ListCounters& counters = m_counters[list.key];
        if (style.ordered) {
            if (m_itemStart) {
                counters.value[level] = *m_itemStart;
                counters.first[level] = *m_itemStart;
                counters.started[level] = true;
                ++counters.generation[level];
            } else if (!counters.started[level]) {
                counters.value[level] = style.start;
                counters.first[level] = style.start;
                counters.started[level] = true;
                ++counters.generation[level];
            } else {
                ++counters.value[level];
            }
        }
        m_itemStart.reset();
        for (int deeper = level + 1; deeper < 10; ++deeper)
            counters.started[deeper] = false;
        const QString key = QStringLiteral("%1/%2").arg(list.key).arg(counters.generation[level]);
        if (!style.ordered || (style.displayLevels == 1 && counters.first[level] == 1)) {
            paragraph.list = ListRef{key, list.level, style.ordered, style.style, style.prefix, style.suffix};
            return;
        }
        // "1.2." and lists that start elsewhere than at 1: the label written out
        QStringList numbers;
        for (int shown = std::max(0, level - style.displayLevels + 1); shown <= level; ++shown) {
            const ListLevel each = styles.value(shown + 1);
            const int value = counters.value[shown];
            const auto format = each.style.value_or(QTextListFormat::ListDecimal);
            numbers << (format == QTextListFormat::ListLowerAlpha   ? alphabeticNumeral(value, false)
                        : format == QTextListFormat::ListUpperAlpha ? alphabeticNumeral(value, true)
                        : format == QTextListFormat::ListLowerRoman ? romanNumeral(value, false)
                        : format == QTextListFormat::ListUpperRoman ? romanNumeral(value, true)
                                                                    : QString::number(value));
        }
        const QString label = style.prefix + numbers.join(QLatin1Char('.')) + style.suffix + QLatin1Char(' ');
        QTextCharFormat format = paragraph.runs.empty() ? paragraph.charFormat : paragraph.runs.front().format;
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        paragraph.runs.insert(paragraph.runs.begin(), Run{label, format, {}});
        paragraph.format.setIndent(std::min(list.level, 8) + 1);
    }

    static bool skipped(SafeXmlReader& xml)
    {
        const QStringView name = xml.name();
        if (xml.namespaceUri() == OFFICE)
            return name == u"annotation" || name == u"forms";
        if (xml.namespaceUri() == TEXT)
            return name == u"tracked-changes" || name == u"sequence-decls" || name == u"variable-decls" ||
                   name == u"user-field-decls";
        return xml.namespaceUri() == DRAW && !isShape(name);
    }

    void readParagraph(SafeXmlReader& xml, std::vector<Block>& blocks, const std::optional<ListContext>& list,
                       bool heading)
    {
        Block block;
        Paragraph& paragraph = block.paragraph;
        std::vector<Block> anchored;
        std::swap(anchored, m_anchored);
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
        if (const auto it = m_styles.constFind(styleName); it != m_styles.constEnd()) {
            if (it->alignment)
                paragraph.format.setAlignment(it->alignment);
            QTextFormat::PageBreakFlags breaks = it->pageBreak;
            if (!it->masterPage.isEmpty()) {
                if (m_firstMasterPage.isEmpty() && !m_paragraphSeen) {
                    m_firstMasterPage = it->masterPage;
                } else if (m_paragraphSeen) {
                    breaks |= QTextFormat::PageBreak_AlwaysBefore; // a new master page starts a new page
                    if (&blocks == m_body)
                        m_sectionStarts.emplace_back(blocks.size(), it->masterPage);
                }
            }
            paragraph.format.setPageBreakPolicy(breaks);
        }
        m_paragraphSeen = true;
        setSpace(blocks, styleName, paragraph);
        paragraph.charFormat = resolvedFormat(defaultStyle);
        paragraph.charFormat.merge(resolvedFormat(styleName));
        bool lastWasSpace = true; // white space at the start of a paragraph is dropped
        readInline(xml, paragraph, paragraph.charFormat, lastWasSpace);
        if (list && !level && m_itemLabelPending) {
            m_itemLabelPending = false;
            labelItem(paragraph, *list);
        } else if (list && !level) {
            paragraph.format.setIndent(std::min(list->level, 8) + 1); // more of an item: under its label
        }
        blocks.push_back(std::move(block));
        for (Block& inner : m_anchored)
            blocks.push_back(std::move(inner));
        std::swap(anchored, m_anchored);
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
            } else if (xml.namespaceUri() == TEXT && name == u"note") {
                readNote(xml, paragraph, format);
            } else if (xml.namespaceUri() == TEXT && name == u"page-number" && m_inFurniture) {
                append(paragraph, QString(QChar(pageNumberMark)), format);
                xml.skipElement();
            } else if (xml.namespaceUri() == TEXT && name == u"page-count" && m_inFurniture) {
                append(paragraph, QString(QChar(pageCountMark)), format);
                xml.skipElement();
            } else if (xml.namespaceUri() == DRAW && isShape(name)) {
                readShape(xml, paragraph, format);
            } else if (skipped(xml)) {
                xml.skipElement();
            } else {
                readInline(xml, paragraph, format, lastWasSpace); // links, fields, bookmarks: their text counts
            }
        }
    }

    /// A footnote or endnote: its mark here, its text after the document's.
    void readNote(SafeXmlReader& xml, Paragraph& paragraph, const QTextCharFormat& format)
    {
        const bool endnote = xml.attribute(TEXT, u"note-class") == QLatin1String("endnote");
        auto& notes = endnote ? m_endnotes : m_footnotes;
        QString mark;
        std::vector<Block> body;
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() == TEXT && xml.name() == u"note-citation")
                mark = xml.readText().trimmed();
            else if (xml.namespaceUri() == TEXT && xml.name() == u"note-body") {
                // The note's paragraphs stand apart: the paragraph after the one with the mark follows that one.
                const auto flow = m_spaceFlow;
                const auto flowSize = m_spaceFlowSize;
                const QString style = m_spaceStyle;
                readBlocks(xml, body, std::nullopt);
                m_spaceFlow = flow;
                m_spaceFlowSize = flowSize;
                m_spaceStyle = style;
            } else
                xml.skipElement();
        }
        if (mark.isEmpty())
            mark = noteMark(++(endnote ? m_endnoteCount : m_footnoteCount), endnote);
        QTextCharFormat superscript = format;
        superscript.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        QTextCharFormat reference = superscript;
        if (!endnote)
            reference.setProperty(footnoteProperty, ++m_footnotesRead);
        append(paragraph, mark, reference);
        if (body.empty())
            body.emplace_back();
        if (!body.front().table) {
            auto& runs = body.front().paragraph.runs;
            QTextCharFormat plain = body.front().paragraph.charFormat;
            runs.insert(runs.begin(), Run{QStringLiteral(" "), plain, {}});
            plain.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            runs.insert(runs.begin(), Run{mark, plain, {}});
        }
        if (!endnote)
            setFootnote(body, m_footnotesRead);
        for (Block& block : body)
            notes.push_back(std::move(block));
    }

    /// The share of the text width each column has: by their relative widths where all have one, else by their
    /// widths where all have one, else the same for all (a table without widths spans the page).
    static std::vector<double> columnShares(const std::vector<ColumnWidth>& columns)
    {
        const bool relative = std::all_of(columns.begin(), columns.end(), [](const auto& c) { return c.relative > 0; });
        const bool absolute = std::all_of(columns.begin(), columns.end(), [](const auto& c) { return c.points; });
        std::vector<double> shares;
        for (const ColumnWidth& column : columns)
            shares.push_back(relative ? column.relative : absolute ? *column.points : 1.0);
        double total = 0;
        for (const double share : shares)
            total += share;
        for (double& share : shares)
            share /= total;
        return shares;
    }

    void readTable(SafeXmlReader& xml, std::vector<Block>& blocks)
    {
        auto table = std::make_shared<Table>();
        std::vector<ColumnWidth> columns;
        int headerDepth = 0;
        const int depth = xml.depth();
        while (xml.nextStartWithin(depth)) {
            if (xml.namespaceUri() != TABLE) {
                xml.skipElement();
                continue;
            }
            const QStringView name = xml.name();
            if (name == u"table-header-rows") {
                headerDepth = xml.depth();
                continue;
            }
            if (name == u"table-row") {
                const bool header = headerDepth > 0 && xml.depth() == headerDepth + 1 &&
                                    table->headerRows == static_cast<int>(table->rows.size());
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
                    if (header)
                        ++table->headerRows;
                }
            } else if (name == u"table-column") {
                const ColumnWidth width = m_columnWidths.value(xml.attribute(TABLE, u"style-name"));
                const int repeat = std::clamp(xml.attribute(TABLE, u"number-columns-repeated").toInt(), 1, maxRepeat);
                for (int i = 0; i < repeat && columns.size() < 4 * maxRepeat; ++i)
                    columns.push_back(width);
                xml.skipElement();
            }
            // row groups, header rows and column groups are entered: their rows and columns count
        }
        table->columnShares = columnShares(columns);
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
    QHash<QString, ColumnWidth> m_columnWidths; // by table column style
    struct PageGeometry {
        double width = 612, height = 792;
        double top = 54, right = 54, bottom = 54, left = 54;
        FurnitureRoom headerRoom, footerRoom;
    };

    QHash<QString, QHash<int, ListLevel>> m_listStyles;
    QHash<QString, QString> m_lastListOfStyle;
    QHash<QString, PageGeometry> m_pageLayouts;
    QString m_pageLayoutName;
    bool m_inHeaderStyle = false;
    std::vector<Block> m_anchored;
    std::vector<Block> m_footnotes;
    std::vector<Block> m_endnotes;
    int m_footnoteCount = 0;
    int m_footnotesRead = 0;
    int m_endnoteCount = 0;
    bool m_inFurniture = false;
    bool m_paragraphSeen = false;
    bool m_itemLabelPending = false;
    std::optional<int> m_itemStart;
    QHash<QString, ListCounters> m_counters;
    QString m_firstMasterPage;
    std::vector<Block>* m_body = nullptr; // the body's blocks while they are read
    // The last paragraph given its space: where it went, how many blocks were there with it, its style.
    const std::vector<Block>* m_spaceFlow = nullptr;
    std::size_t m_spaceFlowSize = 0;
    QString m_spaceStyle;
    std::vector<std::pair<std::size_t, QString>> m_sectionStarts; // body blocks that begin a master page
    QHash<QString, PageSetup> m_masters;
    QHash<QString, QString> m_following; // master page → the one its pages after the first take
    QString m_first;                     // the first master page defined
    int m_lists = 0;
    qsizetype m_spaces = 0;
    qsizetype m_cells = 0;
};

} // namespace

bool recognises(ZipPackage& package)
{
    const QByteArray text = "application/vnd.oasis.opendocument.text";
    try {
        const auto mimetype = package.read(QStringLiteral("mimetype"));
        if (mimetype)
            return mimetype->trimmed() == text;
        // The mimetype entry is optional: the manifest's entry for the package's root names the type too.
        const auto manifest = package.read(QStringLiteral("META-INF/manifest.xml"));
        if (!manifest || !package.contains(QStringLiteral("content.xml")))
            return false;
        SafeXmlReader xml(*manifest);
        const QString MANIFEST = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
        while (xml.next() != QXmlStreamReader::EndDocument)
            if (xml.isStart() && xml.name() == u"file-entry" && xml.attribute(MANIFEST, u"full-path") == u"/")
                return xml.attribute(MANIFEST, u"media-type") == QLatin1String(text);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void read(ZipPackage& package, QTextDocument& document)
{
    Reader(package).read(document);
}

} // namespace morphlane::OdtReader
