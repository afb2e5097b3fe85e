#include "document/RtfWriter.h"

#include "document/DocumentWalker.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>
#include <vector>

namespace morphlane::RtfWriter {

namespace {

using DocumentWalker::RunStyle;

QByteArray escaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u == 0x2014) {
            out += "\\emdash ";
        } else if (u == 0x2013) {
            out += "\\endash ";
        } else if (u >= 0xA0 && u <= 0xFF) {
            out += "\\'" + QByteArray::number(u, 16);
        } else if (u >= 0x80) {
            // One UTF-16 unit a time; the value is written as a signed 16-bit number, '?' as fallback.
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<qint16>(u))) + '?';
        }
    }
    return out;
}

class BodyWriter final : public DocumentWalker::Visitor {
public:
    explicit BodyWriter(QByteArray& out)
        : m_out(out)
    {
    }

    void paragraph(const QTextBlock& block) override
    {
        if (m_cellDepth > 0 && m_cellHasParagraph)
            m_out += "\\par\n";
        m_out += "\\pard\\plain";
        if (m_cellDepth > 0)
            m_out += "\\intbl";
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment == Qt::AlignHCenter)
            m_out += "\\qc";
        else if (alignment == Qt::AlignRight)
            m_out += "\\qr";
        else if (alignment == Qt::AlignJustify)
            m_out += "\\qj";
        if (const int heading = DocumentWalker::headingLevel(block))
            m_out += "\\outlinelevel" + QByteArray::number(heading - 1);
        m_out += "\\sa120 ";
        if (const auto list = DocumentWalker::listInfo(block)) {
            const int indent = 360 * (list->level + 1);
            m_out += "\\li" + QByteArray::number(indent) + "\\fi-360 ";
            const QString marker = list->ordered ? QString::number(list->number) + QLatin1Char('.')
                                                 : QString(DocumentWalker::bulletFor(list->level));
            m_out += escaped(marker) + "\\tab ";
        }
        DocumentWalker::forEachRun(
            block, [this](const QString& text, const RunStyle& style) { writeRun(text, style); },
            [this](const DocumentWalker::Picture& picture) { writePicture(picture); });
        if (m_cellDepth > 0)
            m_cellHasParagraph = true;
        else
            m_out += "\\par\n";
    }

    void table(QTextTable* table) override
    {
        if (m_cellDepth > 0) { // rich text nests tables awkwardly: a table inside a cell becomes its paragraphs
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c)
                        DocumentWalker::walk(cell, *this);
                }
            return;
        }
        const int columns = table->columns();
        const int width = 10080 / std::max(1, columns); // twips over the 7-inch text width
        for (int r = 0; r < table->rows(); ++r) {
            m_out += "\\trowd\\trgaph108";
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                const int span = std::max(1, cell.column() + cell.columnSpan() - c);
                if (cell.rowSpan() > 1)
                    m_out += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
                for (const char* side : {"t", "l", "b", "r"})
                    m_out += QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw10";
                c += span;
                m_out += "\\cellx" + QByteArray::number(width * c);
            }
            m_out += "\n";
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                m_cellHasParagraph = false;
                ++m_cellDepth;
                if (cell.row() == r)
                    DocumentWalker::walk(cell, *this);
                --m_cellDepth;
                if (!m_cellHasParagraph)
                    m_out += "\\pard\\plain\\intbl ";
                m_out += "\\cell\n";
                c += std::max(1, cell.column() + cell.columnSpan() - c);
            }
            m_out += "\\row\n";
        }
        m_out += "\\pard\\plain\n";
    }

private:
    int colorIndex(const QColor& color)
    {
        for (std::size_t i = 0; i < m_colors.size(); ++i)
            if (m_colors[i] == color)
                return static_cast<int>(i) + 1;
        m_colors.push_back(color);
        return static_cast<int>(m_colors.size());
    }

    void writeRun(const QString& text, const RunStyle& style)
    {
        if (text.isEmpty())
            return;
        QByteArray controls;
        if (style.bold)
            controls += "\\b";
        if (style.italic)
            controls += "\\i";
        if (style.underline)
            controls += "\\ul";
        if (style.strike)
            controls += "\\strike";
        if (style.pointSize)
            controls += "\\fs" + QByteArray::number(std::lround(std::clamp(*style.pointSize, 1.0, 1638.0) * 2));
        if (style.color)
            controls += "\\cf" + QByteArray::number(colorIndex(*style.color));
        if (controls.isEmpty())
            m_out += escaped(text);
        else
            m_out += "{" + controls + " " + escaped(text) + "}";
    }

    void writePicture(const DocumentWalker::Picture& picture)
    {
        const auto twips = [](double points) { return QByteArray::number(std::lround(points * 20)); };
        m_out += QByteArray("{\\pict") + (picture.jpeg ? "\\jpegblip" : "\\pngblip") + "\\picwgoal" +
                 twips(picture.width) + "\\pichgoal" + twips(picture.height) + "\n";
        const QByteArray hex = picture.data.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            m_out += hex.mid(i, 128) + "\n";
        m_out += "}";
    }

public:
    /// The colour table the runs refer to, from index 1.
    const std::vector<QColor>& colors() const { return m_colors; }

private:
    std::vector<QColor> m_colors;
    QByteArray& m_out;
    int m_cellDepth = 0;
    bool m_cellHasParagraph = false; // the current table cell has had a paragraph
};

} // namespace

QByteArray write(const QTextDocument& document)
{
    QByteArray body;
    BodyWriter writer(body);
    DocumentWalker::walk(document.rootFrame(), writer);
    QByteArray colors = "{\\colortbl;";
    for (const QColor& color : writer.colors())
        colors += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) + "\\blue" +
                  QByteArray::number(color.blue()) + ";";
    colors += "}\n";
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n" + colors +
           "\\paperw12240\\paperh15840\\margl1080\\margr1080\\margt1080\\margb1080\n" + body + "}\n";
}

} // namespace morphlane::RtfWriter
