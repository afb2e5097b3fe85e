#include "document/HtmlWriter.h"

#include "document/DocumentWalker.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace morphlane::HtmlWriter {

namespace {

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case 0x2028: out += QStringLiteral("<br>"); break;
        case ' ':
            // Keep runs of blanks: every blank after the first (and one at the start) is a non-breaking one.
            out += i == 0 || text[i - 1] == QLatin1Char(' ') ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            break;
        default: out += c;
        }
    }
    return out;
}

class BodyWriter final : public DocumentWalker::Visitor, public DocumentWalker::ListNesting::Sink {
public:
    BodyWriter()
        : m_lists(*this)
    {
    }

    void paragraph(const QTextBlock& block) override
    {
        const int heading = DocumentWalker::headingLevel(block);
        const auto list = heading ? std::nullopt : DocumentWalker::listInfo(block);
        m_lists.enter(list);
        const QString tag = heading ? QStringLiteral("h%1").arg(heading) : QStringLiteral("p");
        m_out += QLatin1Char('<') + tag;
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment == Qt::AlignHCenter)
            m_out += QStringLiteral(" style=\"text-align:center\"");
        else if (alignment == Qt::AlignRight)
            m_out += QStringLiteral(" style=\"text-align:right\"");
        else if (alignment == Qt::AlignJustify)
            m_out += QStringLiteral(" style=\"text-align:justify\"");
        m_out += QLatin1Char('>');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeRun(fragment, *block.document());
        }
        m_out += QStringLiteral("</") + tag + QStringLiteral(">\n");
    }

    void table(QTextTable* table) override
    {
        m_lists.enter(std::nullopt);
        m_out += QStringLiteral("<table border=\"1\" style=\"border-collapse:collapse\">\n");
        for (int r = 0; r < table->rows(); ++r) {
            m_out += QStringLiteral("<tr>");
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                m_out += QStringLiteral("<td");
                if (cell.columnSpan() > 1)
                    m_out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1)
                    m_out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                m_out += QLatin1Char('>');
                DocumentWalker::walk(cell, *this);
                m_lists.enter(std::nullopt);
                m_out += QStringLiteral("</td>");
            }
            m_out += QStringLiteral("</tr>\n");
        }
        m_out += QStringLiteral("</table>\n");
    }

    void openList(bool ordered, int) override
    {
        m_open.push_back(ordered);
        m_out += ordered ? QStringLiteral("<ol>\n") : QStringLiteral("<ul>\n");
    }
    void closeList() override
    {
        m_out += m_open.back() ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
        m_open.pop_back();
    }
    void openItem() override { m_out += QStringLiteral("<li>"); }
    void closeItem() override { m_out += QStringLiteral("</li>\n"); }

    QString finish()
    {
        m_lists.enter(std::nullopt);
        return m_out;
    }

private:
    void writeRun(const QTextFragment& fragment, const QTextDocument& document)
    {
        if (fragment.charFormat().isImageFormat()) {
            // The page stands alone: the picture goes inside it as data.
            if (const auto picture = DocumentWalker::picture(document, fragment.charFormat().toImageFormat()))
                for (int i = 0; i < fragment.length(); ++i)
                    m_out += QStringLiteral("<img src=\"data:image/%1;base64,%2\" width=\"%3\" height=\"%4\" alt=\"\">")
                                 .arg(picture->jpeg ? QStringLiteral("jpeg") : QStringLiteral("png"),
                                      QString::fromLatin1(picture->data.toBase64()))
                                 .arg(std::lround(picture->width / 0.75))
                                 .arg(std::lround(picture->height / 0.75));
            return;
        }
        const QString text = DocumentWalker::cleanText(fragment.text());
        if (text.isEmpty())
            return;
        const QTextCharFormat format = fragment.charFormat();
        const DocumentWalker::RunStyle style = DocumentWalker::runStyle(format);
        QString open, close;
        const auto wrap = [&](const QString& tag, const QString& attributes = {}) {
            open += QLatin1Char('<') + tag + attributes + QLatin1Char('>');
            close.prepend(QStringLiteral("</") + tag + QLatin1Char('>'));
        };
        if (format.isAnchor() && !format.anchorHref().isEmpty())
            wrap(QStringLiteral("a"),
                 QStringLiteral(" href=\"") + format.anchorHref().toHtmlEscaped() + QLatin1Char('"'));
        QString css;
        if (style.pointSize)
            css += QStringLiteral("font-size:%1pt;").arg(*style.pointSize);
        if (style.color)
            css += QStringLiteral("color:%1;").arg(style.color->name());
        if (!css.isEmpty())
            wrap(QStringLiteral("span"), QStringLiteral(" style=\"") + css + QLatin1Char('"'));
        if (style.bold)
            wrap(QStringLiteral("b"));
        if (style.italic)
            wrap(QStringLiteral("i"));
        if (style.underline)
            wrap(QStringLiteral("u"));
        if (style.strike)
            wrap(QStringLiteral("s"));
        m_out += open + escaped(text) + close;
    }

    QString m_out;
    DocumentWalker::ListNesting m_lists;
    std::vector<bool> m_open;
};

} // namespace

QByteArray write(const QTextDocument& document)
{
    BodyWriter body;
    DocumentWalker::walk(document.rootFrame(), body);
    QString title = document.metaInformation(QTextDocument::DocumentTitle).toHtmlEscaped();
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + title +
                         QStringLiteral("</title>\n</head>\n<body>\n") + body.finish() +
                         QStringLiteral("</body>\n</html>\n");
    return page.toUtf8();
}

} // namespace morphlane::HtmlWriter
