#include "document/DocxWriter.h"

#include "document/DocumentWalker.h"
#include "document/ZipPackage.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamWriter>

#include <cmath>
#include <map>

namespace morphlane::DocxWriter {

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString PIC = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

/// A picture stored in the package: its part name below word/ and its bytes.
struct Media {
    QString name;
    QByteArray data;
};

/// Writes the empty element `element` with the attribute w:val.
void writeValue(QXmlStreamWriter& xml, const QString& element, const QString& value)
{
    xml.writeEmptyElement(W, element);
    xml.writeAttribute(W, QStringLiteral("val"), value);
}

const int headingSizes[6] = {32, 26, 24, 22, 22, 22}; // half-points of the heading styles

class BodyWriter final : public DocumentWalker::Visitor {
public:
    explicit BodyWriter(QXmlStreamWriter& xml)
        : m_xml(xml)
    {
    }

    void paragraph(const QTextBlock& block) override
    {
        m_xml.writeStartElement(W, QStringLiteral("p"));
        writeParagraphProperties(block);
        DocumentWalker::forEachRun(
            block, [this](const QString& text, const auto& style) { writeRun(text, style); },
            [this](const DocumentWalker::Picture& picture) { writePicture(picture); });
        m_xml.writeEndElement();
    }

    void table(QTextTable* table) override
    {
        const int rows = table->rows();
        const int columns = table->columns();
        m_xml.writeStartElement(W, QStringLiteral("tbl"));
        m_xml.writeStartElement(W, QStringLiteral("tblPr"));
        writeValue(m_xml, QStringLiteral("tblStyle"), QStringLiteral("TableGrid"));
        m_xml.writeEmptyElement(W, QStringLiteral("tblW"));
        m_xml.writeAttribute(W, QStringLiteral("w"), QStringLiteral("0"));
        m_xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("auto"));
        m_xml.writeEndElement();
        m_xml.writeStartElement(W, QStringLiteral("tblGrid"));
        const int columnWidth = 9360 / std::max(1, columns); // twentieths of a point over 6.5 inches
        for (int c = 0; c < columns; ++c) {
            m_xml.writeEmptyElement(W, QStringLiteral("gridCol"));
            m_xml.writeAttribute(W, QStringLiteral("w"), QString::number(columnWidth));
        }
        m_xml.writeEndElement();
        for (int r = 0; r < rows; ++r) {
            m_xml.writeStartElement(W, QStringLiteral("tr"));
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                const int span = std::max(1, cell.columnSpan());
                const bool continues = cell.row() != r; // covered by a cell that starts above
                m_xml.writeStartElement(W, QStringLiteral("tc"));
                m_xml.writeStartElement(W, QStringLiteral("tcPr"));
                m_xml.writeEmptyElement(W, QStringLiteral("tcW"));
                m_xml.writeAttribute(W, QStringLiteral("w"), QString::number(columnWidth * span));
                m_xml.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
                if (span > 1)
                    writeValue(m_xml, QStringLiteral("gridSpan"), QString::number(span));
                if (cell.rowSpan() > 1) {
                    m_xml.writeEmptyElement(W, QStringLiteral("vMerge"));
                    if (!continues)
                        m_xml.writeAttribute(W, QStringLiteral("val"), QStringLiteral("restart"));
                }
                m_xml.writeEndElement();
                const int before = m_paragraphs;
                if (!continues)
                    DocumentWalker::walk(cell, *this);
                if (m_paragraphs == before || m_endsWithTable) // a cell must end with a paragraph
                    m_xml.writeEmptyElement(W, QStringLiteral("p"));
                m_xml.writeEndElement();
                c = cell.column() + span > c ? cell.column() + span : c + 1;
            }
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
        m_endsWithTable = true;
    }

    bool endsWithTable() const { return m_endsWithTable; }

    /// Every list the document used, in order of first use, with whether it is numbered.
    const std::vector<bool>& lists() const { return m_listOrdered; }

    /// The pictures in order; the relationship of the n-th (from 1) is "rIdPicture<n>".
    const std::vector<Media>& media() const { return m_media; }

private:
    void writeParagraphProperties(const QTextBlock& block)
    {
        ++m_paragraphs;
        m_endsWithTable = false;
        const int heading = DocumentWalker::headingLevel(block);
        const auto list = DocumentWalker::listInfo(block);
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        const bool aligned =
            alignment == Qt::AlignHCenter || alignment == Qt::AlignRight || alignment == Qt::AlignJustify;
        if (!heading && !list && !aligned)
            return;
        m_xml.writeStartElement(W, QStringLiteral("pPr"));
        if (heading)
            writeValue(m_xml, QStringLiteral("pStyle"), QStringLiteral("Heading%1").arg(heading));
        else if (list)
            writeValue(m_xml, QStringLiteral("pStyle"), QStringLiteral("ListParagraph"));
        if (list) {
            auto [it, added] = m_listIds.try_emplace(list->list, static_cast<int>(m_listOrdered.size()) + 1);
            if (added)
                m_listOrdered.push_back(list->ordered);
            m_xml.writeStartElement(W, QStringLiteral("numPr"));
            writeValue(m_xml, QStringLiteral("ilvl"), QString::number(std::min(list->level, 8)));
            writeValue(m_xml, QStringLiteral("numId"), QString::number(it->second));
            m_xml.writeEndElement();
        }
        if (aligned)
            writeValue(m_xml, QStringLiteral("jc"),
                       alignment == Qt::AlignHCenter ? QStringLiteral("center")
                       : alignment == Qt::AlignRight ? QStringLiteral("right")
                                                     : QStringLiteral("both"));
        m_xml.writeEndElement();
    }

    void writeRun(const QString& text, const DocumentWalker::RunStyle& style)
    {
        if (text.isEmpty())
            return;
        m_xml.writeStartElement(W, QStringLiteral("r"));
        if (style != DocumentWalker::RunStyle{}) {
            // Element order follows the schema: b, i, strike, color, sz, u.
            m_xml.writeStartElement(W, QStringLiteral("rPr"));
            if (style.bold)
                m_xml.writeEmptyElement(W, QStringLiteral("b"));
            if (style.italic)
                m_xml.writeEmptyElement(W, QStringLiteral("i"));
            if (style.strike)
                m_xml.writeEmptyElement(W, QStringLiteral("strike"));
            if (style.color)
                writeValue(m_xml, QStringLiteral("color"), style.color->name().mid(1).toUpper());
            if (style.pointSize) {
                const long halfPoints = std::lround(std::clamp(*style.pointSize, 1.0, 1638.0) * 2);
                writeValue(m_xml, QStringLiteral("sz"), QString::number(halfPoints));
            }
            if (style.underline)
                writeValue(m_xml, QStringLiteral("u"), QStringLiteral("single"));
            m_xml.writeEndElement();
        }
        QString pending;
        const auto flush = [&] {
            if (pending.isEmpty())
                return;
            m_xml.writeStartElement(W, QStringLiteral("t"));
            m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            m_xml.writeCharacters(pending);
            m_xml.writeEndElement();
            pending.clear();
        };
        for (const QChar c : text) {
            if (c == QLatin1Char('\t')) {
                flush();
                m_xml.writeEmptyElement(W, QStringLiteral("tab"));
            } else if (c == QChar::LineSeparator) {
                flush();
                m_xml.writeEmptyElement(W, QStringLiteral("br"));
            } else {
                pending += c;
            }
        }
        flush();
        m_xml.writeEndElement();
    }

    void writePicture(const DocumentWalker::Picture& picture)
    {
        const int number = static_cast<int>(m_media.size()) + 1;
        m_media.push_back(
            {QStringLiteral("media/picture%1.%2").arg(number).arg(picture.jpeg ? "jpeg" : "png"), picture.data});
        const QString id = QString::number(number);
        const QString cx = QString::number(std::llround(picture.width * 12700)); // English metric units
        const QString cy = QString::number(std::llround(picture.height * 12700));
        m_xml.writeStartElement(W, QStringLiteral("r"));
        m_xml.writeStartElement(W, QStringLiteral("drawing"));
        m_xml.writeStartElement(WP, QStringLiteral("inline"));
        m_xml.writeEmptyElement(WP, QStringLiteral("extent"));
        m_xml.writeAttribute(QStringLiteral("cx"), cx);
        m_xml.writeAttribute(QStringLiteral("cy"), cy);
        m_xml.writeEmptyElement(WP, QStringLiteral("docPr"));
        m_xml.writeAttribute(QStringLiteral("id"), id);
        m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture ") + id);
        m_xml.writeStartElement(A, QStringLiteral("graphic"));
        m_xml.writeStartElement(A, QStringLiteral("graphicData"));
        m_xml.writeAttribute(QStringLiteral("uri"), PIC);
        m_xml.writeStartElement(PIC, QStringLiteral("pic"));
        m_xml.writeStartElement(PIC, QStringLiteral("nvPicPr"));
        m_xml.writeEmptyElement(PIC, QStringLiteral("cNvPr"));
        m_xml.writeAttribute(QStringLiteral("id"), id);
        m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture ") + id);
        m_xml.writeEmptyElement(PIC, QStringLiteral("cNvPicPr"));
        m_xml.writeEndElement();
        m_xml.writeStartElement(PIC, QStringLiteral("blipFill"));
        m_xml.writeEmptyElement(A, QStringLiteral("blip"));
        m_xml.writeAttribute(R, QStringLiteral("embed"), QStringLiteral("rIdPicture") + id);
        m_xml.writeStartElement(A, QStringLiteral("stretch"));
        m_xml.writeEmptyElement(A, QStringLiteral("fillRect"));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeStartElement(PIC, QStringLiteral("spPr"));
        m_xml.writeStartElement(A, QStringLiteral("xfrm"));
        m_xml.writeEmptyElement(A, QStringLiteral("off"));
        m_xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        m_xml.writeEmptyElement(A, QStringLiteral("ext"));
        m_xml.writeAttribute(QStringLiteral("cx"), cx);
        m_xml.writeAttribute(QStringLiteral("cy"), cy);
        m_xml.writeEndElement();
        m_xml.writeStartElement(A, QStringLiteral("prstGeom"));
        m_xml.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        m_xml.writeEmptyElement(A, QStringLiteral("avLst"));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        for (int i = 0; i < 6; ++i) // pic, graphicData, graphic, inline, drawing, r
            m_xml.writeEndElement();
    }

    QXmlStreamWriter& m_xml;
    std::vector<Media> m_media;
    std::map<const void*, int> m_listIds;
    std::vector<bool> m_listOrdered;
    int m_paragraphs = 0;
    bool m_endsWithTable = false;
};

QByteArray documentXml(const QTextDocument& document, std::vector<bool>& lists, std::vector<Media>& media)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeNamespace(W, QStringLiteral("w"));
    xml.writeNamespace(WP, QStringLiteral("wp"));
    xml.writeNamespace(A, QStringLiteral("a"));
    xml.writeNamespace(PIC, QStringLiteral("pic"));
    xml.writeNamespace(R, QStringLiteral("r"));
    xml.writeStartElement(W, QStringLiteral("document"));
    xml.writeStartElement(W, QStringLiteral("body"));
    BodyWriter body(xml);
    DocumentWalker::walk(document.rootFrame(), body);
    if (body.endsWithTable())
        xml.writeEmptyElement(W, QStringLiteral("p"));
    xml.writeStartElement(W, QStringLiteral("sectPr"));
    xml.writeEmptyElement(W, QStringLiteral("pgSz"));
    xml.writeAttribute(W, QStringLiteral("w"), QStringLiteral("12240"));
    xml.writeAttribute(W, QStringLiteral("h"), QStringLiteral("15840"));
    xml.writeEmptyElement(W, QStringLiteral("pgMar"));
    for (const char* side : {"top", "right", "bottom", "left"})
        xml.writeAttribute(W, QString::fromLatin1(side), QStringLiteral("1080"));
    xml.writeAttribute(W, QStringLiteral("header"), QStringLiteral("720"));
    xml.writeAttribute(W, QStringLiteral("footer"), QStringLiteral("720"));
    xml.writeAttribute(W, QStringLiteral("gutter"), QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    lists = body.lists();
    media = body.media();
    return out;
}

QByteArray stylesXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeNamespace(W, QStringLiteral("w"));
    xml.writeStartElement(W, QStringLiteral("styles"));
    const auto style = [&](const QString& type, const QString& id, const QString& name, bool isDefault) {
        xml.writeStartElement(W, QStringLiteral("style"));
        xml.writeAttribute(W, QStringLiteral("type"), type);
        if (isDefault)
            xml.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
        xml.writeAttribute(W, QStringLiteral("styleId"), id);
        writeValue(xml, QStringLiteral("name"), name);
    };
    style(QStringLiteral("paragraph"), QStringLiteral("Normal"), QStringLiteral("Normal"), true);
    xml.writeStartElement(W, QStringLiteral("pPr"));
    xml.writeEmptyElement(W, QStringLiteral("spacing"));
    xml.writeAttribute(W, QStringLiteral("after"), QStringLiteral("120"));
    xml.writeEndElement();
    xml.writeStartElement(W, QStringLiteral("rPr"));
    writeValue(xml, QStringLiteral("sz"), QStringLiteral("24"));
    xml.writeEndElement();
    xml.writeEndElement();
    for (int level = 1; level <= 6; ++level) {
        style(QStringLiteral("paragraph"), QStringLiteral("Heading%1").arg(level),
              QStringLiteral("heading %1").arg(level), false);
        writeValue(xml, QStringLiteral("basedOn"), QStringLiteral("Normal"));
        writeValue(xml, QStringLiteral("next"), QStringLiteral("Normal"));
        xml.writeStartElement(W, QStringLiteral("pPr"));
        xml.writeEmptyElement(W, QStringLiteral("keepNext"));
        xml.writeEmptyElement(W, QStringLiteral("spacing"));
        xml.writeAttribute(W, QStringLiteral("before"), QStringLiteral("240"));
        xml.writeAttribute(W, QStringLiteral("after"), QStringLiteral("120"));
        writeValue(xml, QStringLiteral("outlineLvl"), QString::number(level - 1));
        xml.writeEndElement();
        xml.writeStartElement(W, QStringLiteral("rPr"));
        xml.writeEmptyElement(W, QStringLiteral("b"));
        writeValue(xml, QStringLiteral("sz"), QString::number(headingSizes[level - 1]));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    style(QStringLiteral("paragraph"), QStringLiteral("ListParagraph"), QStringLiteral("List Paragraph"), false);
    writeValue(xml, QStringLiteral("basedOn"), QStringLiteral("Normal"));
    xml.writeEndElement();
    style(QStringLiteral("table"), QStringLiteral("TableGrid"), QStringLiteral("Table Grid"), false);
    xml.writeStartElement(W, QStringLiteral("tblPr"));
    xml.writeStartElement(W, QStringLiteral("tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xml.writeEmptyElement(W, QString::fromLatin1(side));
        xml.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
        xml.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
        xml.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
        xml.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray numberingXml(const std::vector<bool>& lists)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeNamespace(W, QStringLiteral("w"));
    xml.writeStartElement(W, QStringLiteral("numbering"));
    for (int abstract = 0; abstract < 2; ++abstract) {
        const bool ordered = abstract == 1;
        xml.writeStartElement(W, QStringLiteral("abstractNum"));
        xml.writeAttribute(W, QStringLiteral("abstractNumId"), QString::number(abstract));
        writeValue(xml, QStringLiteral("multiLevelType"), QStringLiteral("hybridMultilevel"));
        for (int level = 0; level < 9; ++level) {
            xml.writeStartElement(W, QStringLiteral("lvl"));
            xml.writeAttribute(W, QStringLiteral("ilvl"), QString::number(level));
            writeValue(xml, QStringLiteral("start"), QStringLiteral("1"));
            writeValue(xml, QStringLiteral("numFmt"), ordered ? QStringLiteral("decimal") : QStringLiteral("bullet"));
            writeValue(xml, QStringLiteral("lvlText"),
                       ordered ? QStringLiteral("%%1.").arg(level + 1) : QString(DocumentWalker::bulletFor(level)));
            writeValue(xml, QStringLiteral("lvlJc"), QStringLiteral("left"));
            xml.writeStartElement(W, QStringLiteral("pPr"));
            xml.writeEmptyElement(W, QStringLiteral("ind"));
            xml.writeAttribute(W, QStringLiteral("left"), QString::number(720 * (level + 1)));
            xml.writeAttribute(W, QStringLiteral("hanging"), QStringLiteral("360"));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        xml.writeStartElement(W, QStringLiteral("num"));
        xml.writeAttribute(W, QStringLiteral("numId"), QString::number(i + 1));
        writeValue(xml, QStringLiteral("abstractNumId"), lists[i] ? QStringLiteral("1") : QStringLiteral("0"));
        if (lists[i]) { // each numbered list counts from 1 again
            xml.writeStartElement(W, QStringLiteral("lvlOverride"));
            xml.writeAttribute(W, QStringLiteral("ilvl"), QStringLiteral("0"));
            writeValue(xml, QStringLiteral("startOverride"), QStringLiteral("1"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

const char contentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>)"
    R"(</Types>)";

const char packageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

QByteArray documentRels(const std::vector<Media>& media)
{
    QByteArray out =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>)";
    for (std::size_t i = 0; i < media.size(); ++i)
        out +=
            QStringLiteral(
                R"(<Relationship Id="rIdPicture%1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="%2"/>)")
                .arg(i + 1)
                .arg(media[i].name)
                .toUtf8();
    return out + "</Relationships>";
}

} // namespace

QByteArray write(const QTextDocument& document)
{
    std::vector<bool> lists;
    std::vector<Media> media;
    const QByteArray body = documentXml(document, lists, media);
    std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("[Content_Types].xml"), QByteArray(contentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(packageRels)},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRels(media)},
        {QStringLiteral("word/document.xml"), body},
        {QStringLiteral("word/styles.xml"), stylesXml()},
        {QStringLiteral("word/numbering.xml"), numberingXml(lists)},
    };
    std::vector<QString> stored; // compressed already
    for (const Media& picture : media) {
        entries.emplace_back(QStringLiteral("word/") + picture.name, picture.data);
        stored.push_back(QStringLiteral("word/") + picture.name);
    }
    return ZipPackage::write(entries, stored);
}

} // namespace morphlane::DocxWriter
