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
        DocumentWalker::forEachRun(block, [this](const QString& text, const auto& style) { writeRun(text, style); });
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

    QXmlStreamWriter& m_xml;
    std::map<const void*, int> m_listIds;
    std::vector<bool> m_listOrdered;
    int m_paragraphs = 0;
    bool m_endsWithTable = false;
};

QByteArray documentXml(const QTextDocument& document, std::vector<bool>& lists)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeNamespace(W, QStringLiteral("w"));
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
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>)"
    R"(</Types>)";

const char packageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

const char documentRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>)"
    R"(</Relationships>)";

} // namespace

QByteArray write(const QTextDocument& document)
{
    std::vector<bool> lists;
    const QByteArray body = documentXml(document, lists);
    return ZipPackage::write({
        {QStringLiteral("[Content_Types].xml"), QByteArray(contentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(packageRels)},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(documentRels)},
        {QStringLiteral("word/document.xml"), body},
        {QStringLiteral("word/styles.xml"), stylesXml()},
        {QStringLiteral("word/numbering.xml"), numberingXml(lists)},
    });
}

} // namespace morphlane::DocxWriter
