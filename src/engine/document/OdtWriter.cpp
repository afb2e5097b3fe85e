#include "document/OdtWriter.h"

#include "document/DocumentWalker.h"
#include "document/ZipPackage.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamWriter>

#include <vector>

namespace morphlane::OdtWriter {

namespace {

using DocumentWalker::RunStyle;

const QString OFFICE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString STYLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString TEXT = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TABLE = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString FO = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString DRAW = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString SVG = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString XLINK = QStringLiteral("http://www.w3.org/1999/xlink");

/// A picture stored in the package: its path and bytes.
struct Media {
    QString path;
    QByteArray data;
    bool jpeg;
};

const double headingSizes[6] = {18, 16, 14, 13, 12, 12};

void declareNamespaces(QXmlStreamWriter& xml)
{
    xml.writeNamespace(OFFICE, QStringLiteral("office"));
    xml.writeNamespace(STYLE, QStringLiteral("style"));
    xml.writeNamespace(TEXT, QStringLiteral("text"));
    xml.writeNamespace(TABLE, QStringLiteral("table"));
    xml.writeNamespace(FO, QStringLiteral("fo"));
    xml.writeNamespace(DRAW, QStringLiteral("draw"));
    xml.writeNamespace(SVG, QStringLiteral("svg"));
    xml.writeNamespace(XLINK, QStringLiteral("xlink"));
}

void writeTextProperties(QXmlStreamWriter& xml, const RunStyle& style)
{
    xml.writeEmptyElement(STYLE, QStringLiteral("text-properties"));
    if (style.bold)
        xml.writeAttribute(FO, QStringLiteral("font-weight"), QStringLiteral("bold"));
    if (style.italic)
        xml.writeAttribute(FO, QStringLiteral("font-style"), QStringLiteral("italic"));
    if (style.underline) {
        xml.writeAttribute(STYLE, QStringLiteral("text-underline-style"), QStringLiteral("solid"));
        xml.writeAttribute(STYLE, QStringLiteral("text-underline-width"), QStringLiteral("auto"));
        xml.writeAttribute(STYLE, QStringLiteral("text-underline-color"), QStringLiteral("font-color"));
    }
    if (style.strike)
        xml.writeAttribute(STYLE, QStringLiteral("text-line-through-style"), QStringLiteral("solid"));
    if (style.pointSize)
        xml.writeAttribute(FO, QStringLiteral("font-size"), QString::number(*style.pointSize) + QStringLiteral("pt"));
    if (style.color)
        xml.writeAttribute(FO, QStringLiteral("color"), style.color->name());
}

class BodyWriter final : public DocumentWalker::Visitor, public DocumentWalker::ListNesting::Sink {
public:
    BodyWriter(QXmlStreamWriter& xml, const std::vector<RunStyle>& styles)
        : m_xml(xml)
        , m_styles(styles)
        , m_lists(*this)
    {
    }

    void paragraph(const QTextBlock& block) override
    {
        const int heading = DocumentWalker::headingLevel(block);
        m_lists.enter(heading ? std::nullopt : DocumentWalker::listInfo(block));
        if (heading) {
            m_xml.writeStartElement(TEXT, QStringLiteral("h"));
            m_xml.writeAttribute(TEXT, QStringLiteral("style-name"), QStringLiteral("Heading_20_%1").arg(heading));
            m_xml.writeAttribute(TEXT, QStringLiteral("outline-level"), QString::number(heading));
        } else {
            m_xml.writeStartElement(TEXT, QStringLiteral("p"));
            const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            m_xml.writeAttribute(TEXT, QStringLiteral("style-name"),
                                 alignment == Qt::AlignHCenter   ? QStringLiteral("PCenter")
                                 : alignment == Qt::AlignRight   ? QStringLiteral("PRight")
                                 : alignment == Qt::AlignJustify ? QStringLiteral("PJustify")
                                                                 : QStringLiteral("Standard"));
        }
        DocumentWalker::forEachRun(
            block, [this](const QString& text, const auto& style) { writeRun(text, style); },
            [this](const DocumentWalker::Picture& picture) { writePicture(picture); });
        m_xml.writeEndElement();
    }

    const std::vector<Media>& media() const { return m_media; }

    void table(QTextTable* table) override
    {
        m_lists.enter(std::nullopt);
        const int rows = table->rows();
        const int columns = table->columns();
        m_xml.writeStartElement(TABLE, QStringLiteral("table"));
        m_xml.writeAttribute(TABLE, QStringLiteral("name"), QStringLiteral("Table%1").arg(++m_tables));
        m_xml.writeAttribute(TABLE, QStringLiteral("style-name"), QStringLiteral("Table"));
        m_xml.writeEmptyElement(TABLE, QStringLiteral("table-column"));
        m_xml.writeAttribute(TABLE, QStringLiteral("number-columns-repeated"), QString::number(columns));
        for (int r = 0; r < rows; ++r) {
            m_xml.writeStartElement(TABLE, QStringLiteral("table-row"));
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c) {
                    m_xml.writeEmptyElement(TABLE, QStringLiteral("covered-table-cell"));
                    continue;
                }
                m_xml.writeStartElement(TABLE, QStringLiteral("table-cell"));
                m_xml.writeAttribute(TABLE, QStringLiteral("style-name"), QStringLiteral("Cell"));
                m_xml.writeAttribute(OFFICE, QStringLiteral("value-type"), QStringLiteral("string"));
                if (cell.columnSpan() > 1)
                    m_xml.writeAttribute(TABLE, QStringLiteral("number-columns-spanned"),
                                         QString::number(cell.columnSpan()));
                if (cell.rowSpan() > 1)
                    m_xml.writeAttribute(TABLE, QStringLiteral("number-rows-spanned"), QString::number(cell.rowSpan()));
                DocumentWalker::walk(cell, *this);
                m_lists.enter(std::nullopt);
                m_xml.writeEndElement();
            }
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    void finish() { m_lists.enter(std::nullopt); }

    void openList(bool ordered, int level) override
    {
        m_xml.writeStartElement(TEXT, QStringLiteral("list"));
        if (level == 0)
            m_xml.writeAttribute(TEXT, QStringLiteral("style-name"),
                                 ordered ? QStringLiteral("Numbers") : QStringLiteral("Bullets"));
    }
    void closeList() override { m_xml.writeEndElement(); }
    void openItem() override { m_xml.writeStartElement(TEXT, QStringLiteral("list-item")); }
    void closeItem() override { m_xml.writeEndElement(); }

private:
    void writeRun(const QString& text, const RunStyle& style)
    {
        if (text.isEmpty())
            return;
        const auto found = std::find(m_styles.begin(), m_styles.end(), style);
        const bool span = style != RunStyle{} && found != m_styles.end();
        if (span) {
            m_xml.writeStartElement(TEXT, QStringLiteral("span"));
            m_xml.writeAttribute(TEXT, QStringLiteral("style-name"),
                                 QStringLiteral("T%1").arg(found - m_styles.begin() + 1));
        }
        QString pending;
        const auto flush = [&] {
            if (!pending.isEmpty())
                m_xml.writeCharacters(pending);
            pending.clear();
        };
        // Runs of blanks after the first, and blanks at the start, need text:s to survive.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\t')) {
                flush();
                m_xml.writeEmptyElement(TEXT, QStringLiteral("tab"));
            } else if (c == QChar::LineSeparator) {
                flush();
                m_xml.writeEmptyElement(TEXT, QStringLiteral("line-break"));
            } else if (c == QLatin1Char(' ') && (i == 0 || text[i - 1] == QLatin1Char(' '))) {
                qsizetype j = i;
                while (j < text.size() && text[j] == QLatin1Char(' '))
                    ++j;
                flush();
                m_xml.writeEmptyElement(TEXT, QStringLiteral("s"));
                if (j - i > 1)
                    m_xml.writeAttribute(TEXT, QStringLiteral("c"), QString::number(j - i));
                i = j - 1;
            } else {
                pending += c;
            }
        }
        flush();
        if (span)
            m_xml.writeEndElement();
    }

    void writePicture(const DocumentWalker::Picture& picture)
    {
        const int number = static_cast<int>(m_media.size()) + 1;
        m_media.push_back({QStringLiteral("Pictures/picture%1.%2").arg(number).arg(picture.jpeg ? "jpg" : "png"),
                           picture.data, picture.jpeg});
        m_xml.writeStartElement(DRAW, QStringLiteral("frame"));
        m_xml.writeAttribute(DRAW, QStringLiteral("name"), QStringLiteral("Picture%1").arg(number));
        m_xml.writeAttribute(TEXT, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
        m_xml.writeAttribute(SVG, QStringLiteral("width"), QStringLiteral("%1pt").arg(picture.width, 0, 'f', 2));
        m_xml.writeAttribute(SVG, QStringLiteral("height"), QStringLiteral("%1pt").arg(picture.height, 0, 'f', 2));
        m_xml.writeEmptyElement(DRAW, QStringLiteral("image"));
        m_xml.writeAttribute(XLINK, QStringLiteral("href"), m_media.back().path);
        m_xml.writeAttribute(XLINK, QStringLiteral("type"), QStringLiteral("simple"));
        m_xml.writeAttribute(XLINK, QStringLiteral("show"), QStringLiteral("embed"));
        m_xml.writeAttribute(XLINK, QStringLiteral("actuate"), QStringLiteral("onLoad"));
        m_xml.writeEndElement();
    }

    QXmlStreamWriter& m_xml;
    std::vector<Media> m_media;
    const std::vector<RunStyle>& m_styles;
    DocumentWalker::ListNesting m_lists;
    int m_tables = 0;
};

std::vector<RunStyle> runStyles(const QTextDocument& document)
{
    std::vector<RunStyle> styles;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const RunStyle style = DocumentWalker::runStyle(it.fragment().charFormat());
            if (style != RunStyle{} && std::find(styles.begin(), styles.end(), style) == styles.end())
                styles.push_back(style);
        }
    }
    return styles;
}

QByteArray contentXml(const QTextDocument& document, std::vector<Media>& media)
{
    const std::vector<RunStyle> styles = runStyles(document);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(OFFICE, QStringLiteral("document-content"));
    declareNamespaces(xml);
    xml.writeAttribute(OFFICE, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(OFFICE, QStringLiteral("automatic-styles"));
    for (std::size_t i = 0; i < styles.size(); ++i) {
        xml.writeStartElement(STYLE, QStringLiteral("style"));
        xml.writeAttribute(STYLE, QStringLiteral("name"), QStringLiteral("T%1").arg(i + 1));
        xml.writeAttribute(STYLE, QStringLiteral("family"), QStringLiteral("text"));
        writeTextProperties(xml, styles[i]);
        xml.writeEndElement();
    }
    for (const auto& [name, align] : {std::pair{"PCenter", "center"}, {"PRight", "end"}, {"PJustify", "justify"}}) {
        xml.writeStartElement(STYLE, QStringLiteral("style"));
        xml.writeAttribute(STYLE, QStringLiteral("name"), QString::fromLatin1(name));
        xml.writeAttribute(STYLE, QStringLiteral("family"), QStringLiteral("paragraph"));
        xml.writeAttribute(STYLE, QStringLiteral("parent-style-name"), QStringLiteral("Standard"));
        xml.writeEmptyElement(STYLE, QStringLiteral("paragraph-properties"));
        xml.writeAttribute(FO, QStringLiteral("text-align"), QString::fromLatin1(align));
        xml.writeEndElement();
    }
    xml.writeStartElement(STYLE, QStringLiteral("style"));
    xml.writeAttribute(STYLE, QStringLiteral("name"), QStringLiteral("Cell"));
    xml.writeAttribute(STYLE, QStringLiteral("family"), QStringLiteral("table-cell"));
    xml.writeEmptyElement(STYLE, QStringLiteral("table-cell-properties"));
    xml.writeAttribute(FO, QStringLiteral("border"), QStringLiteral("0.5pt solid #000000"));
    xml.writeAttribute(FO, QStringLiteral("padding"), QStringLiteral("2pt"));
    xml.writeEndElement();
    for (const bool ordered : {false, true}) {
        xml.writeStartElement(TEXT, QStringLiteral("list-style"));
        xml.writeAttribute(STYLE, QStringLiteral("name"),
                           ordered ? QStringLiteral("Numbers") : QStringLiteral("Bullets"));
        for (int level = 1; level <= 10; ++level) {
            xml.writeStartElement(TEXT, ordered ? QStringLiteral("list-level-style-number")
                                                : QStringLiteral("list-level-style-bullet"));
            xml.writeAttribute(TEXT, QStringLiteral("level"), QString::number(level));
            if (ordered) {
                xml.writeAttribute(STYLE, QStringLiteral("num-format"), QStringLiteral("1"));
                xml.writeAttribute(STYLE, QStringLiteral("num-suffix"), QStringLiteral("."));
            } else {
                xml.writeAttribute(TEXT, QStringLiteral("bullet-char"), QString(DocumentWalker::bulletFor(level - 1)));
            }
            xml.writeEmptyElement(STYLE, QStringLiteral("list-level-properties"));
            xml.writeAttribute(TEXT, QStringLiteral("space-before"), QStringLiteral("%1in").arg(0.25 * level));
            xml.writeAttribute(TEXT, QStringLiteral("min-label-width"), QStringLiteral("0.25in"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // automatic-styles
    xml.writeStartElement(OFFICE, QStringLiteral("body"));
    xml.writeStartElement(OFFICE, QStringLiteral("text"));
    BodyWriter body(xml, styles);
    DocumentWalker::walk(document.rootFrame(), body);
    body.finish();
    media = body.media();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray stylesXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(OFFICE, QStringLiteral("document-styles"));
    declareNamespaces(xml);
    xml.writeAttribute(OFFICE, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(OFFICE, QStringLiteral("styles"));
    const auto paragraphStyle = [&](const QString& name, const QString& display, const QString& parent) {
        xml.writeStartElement(STYLE, QStringLiteral("style"));
        xml.writeAttribute(STYLE, QStringLiteral("name"), name);
        xml.writeAttribute(STYLE, QStringLiteral("display-name"), display);
        xml.writeAttribute(STYLE, QStringLiteral("family"), QStringLiteral("paragraph"));
        if (!parent.isEmpty())
            xml.writeAttribute(STYLE, QStringLiteral("parent-style-name"), parent);
    };
    paragraphStyle(QStringLiteral("Standard"), QStringLiteral("Default Paragraph Style"), {});
    xml.writeEmptyElement(STYLE, QStringLiteral("paragraph-properties"));
    xml.writeAttribute(FO, QStringLiteral("margin-bottom"), QStringLiteral("0.08in"));
    xml.writeEmptyElement(STYLE, QStringLiteral("text-properties"));
    xml.writeAttribute(FO, QStringLiteral("font-size"), QStringLiteral("12pt"));
    xml.writeEndElement();
    for (int level = 1; level <= 6; ++level) {
        paragraphStyle(QStringLiteral("Heading_20_%1").arg(level), QStringLiteral("Heading %1").arg(level),
                       QStringLiteral("Standard"));
        xml.writeAttribute(STYLE, QStringLiteral("default-outline-level"), QString::number(level));
        xml.writeEmptyElement(STYLE, QStringLiteral("paragraph-properties"));
        xml.writeAttribute(FO, QStringLiteral("margin-top"), QStringLiteral("0.17in"));
        xml.writeAttribute(FO, QStringLiteral("keep-with-next"), QStringLiteral("always"));
        xml.writeEmptyElement(STYLE, QStringLiteral("text-properties"));
        xml.writeAttribute(FO, QStringLiteral("font-size"), QStringLiteral("%1pt").arg(headingSizes[level - 1]));
        xml.writeAttribute(FO, QStringLiteral("font-weight"), QStringLiteral("bold"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray manifest(const std::vector<Media>& media)
{
    QByteArray out =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)";
    for (const Media& picture : media)
        out += QStringLiteral(R"(<manifest:file-entry manifest:full-path="%1" manifest:media-type="%2"/>)")
                   .arg(picture.path, picture.jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png"))
                   .toUtf8();
    return out + "</manifest:manifest>";
}

} // namespace

QByteArray write(const QTextDocument& document)
{
    const QString mimetype = QStringLiteral("mimetype");
    std::vector<Media> media;
    const QByteArray content = contentXml(document, media);
    std::vector<std::pair<QString, QByteArray>> entries = {
        {mimetype, QByteArray("application/vnd.oasis.opendocument.text")},
        {QStringLiteral("META-INF/manifest.xml"), manifest(media)},
        {QStringLiteral("content.xml"), content},
        {QStringLiteral("styles.xml"), stylesXml()},
    };
    std::vector<QString> stored = {mimetype};
    for (const Media& picture : media) {
        entries.emplace_back(picture.path, picture.data);
        stored.push_back(picture.path);
    }
    return ZipPackage::write(entries, stored);
}

} // namespace morphlane::OdtWriter
