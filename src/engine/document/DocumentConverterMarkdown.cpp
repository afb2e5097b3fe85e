#include "engine/DocumentConverter.h"

#include "document/MarkdownInline.h"
#include "document/StyledTextData.h"
#include "document/SystemFont.h"

#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace morphlane::DocumentConverter {

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == QChar(0x85);
}

} // namespace

StyledText markdown(const std::string& source)
{
    QString input = QString::fromUtf8(source);
    input.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const MarkdownInline::Result parsed = MarkdownInline::parse(input);

    // One font per character, then the heading pass over whole lines.
    const QFont base = systemFont(13);
    const QFont monospaced = fixedSystemFont(12);
    std::vector<QFont> fonts = {base};
    const auto fontIndex = [&](const QFont& font) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return static_cast<int>(i);
        fonts.push_back(font);
        return static_cast<int>(fonts.size()) - 1;
    };
    QString text = parsed.text;
    std::vector<int> fontOf(static_cast<std::size_t>(text.size()), 0);
    std::vector<int> linkOf(static_cast<std::size_t>(text.size()), -1);
    std::vector<QString> links;
    for (const auto& span : parsed.spans) {
        QFont font = base;
        if (span.intents & MarkdownInline::code) {
            font = monospaced;
        } else {
            font.setItalic(span.intents & MarkdownInline::emphasized);
            if (span.intents & MarkdownInline::stronglyEmphasized)
                font.setWeight(QFont::Bold);
        }
        const int index = fontIndex(font);
        int link = -1;
        if (!span.link.isEmpty()) {
            links.push_back(span.link);
            link = static_cast<int>(links.size()) - 1;
        }
        for (int i = span.start; i < span.start + span.length; ++i) {
            fontOf[static_cast<std::size_t>(i)] = index;
            linkOf[static_cast<std::size_t>(i)] = link;
        }
    }

    struct Heading {
        int start, length, level;
    };
    std::vector<Heading> headings;
    for (int start = 0; start <= text.size();) {
        int end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        int hashes = 0;
        while (start + hashes < end && text[start + hashes] == QLatin1Char('#'))
            ++hashes;
        if (hashes >= 1 && hashes <= 6 && start + hashes < end && text[start + hashes] == QLatin1Char(' '))
            headings.push_back({start, end - start, hashes});
        if (end >= text.size())
            break;
        start = end + 1;
    }
    // Each heading line takes its level's font, and loses its marks and the blank after them: one pass that
    // copies everything else.
    static const int headingSizes[6] = {26, 21, 17, 15, 14, 13};
    int headingFonts[6] = {-1, -1, -1, -1, -1, -1};
    for (const Heading& heading : headings) {
        int& index = headingFonts[heading.level - 1];
        if (index < 0) {
            QFont font = systemFont(headingSizes[heading.level - 1]);
            font.setWeight(QFont::Bold);
            index = fontIndex(font);
        }
        std::fill_n(fontOf.begin() + heading.start, heading.length, index);
    }
    if (!headings.empty()) {
        QString kept;
        kept.reserve(text.size());
        std::size_t to = 0;
        int from = 0;
        const auto keep = [&](int start, int end) {
            kept.append(QStringView(text).mid(start, end - start));
            for (int i = start; i < end; ++i, ++to) {
                fontOf[to] = fontOf[static_cast<std::size_t>(i)];
                linkOf[to] = linkOf[static_cast<std::size_t>(i)];
            }
        };
        for (const Heading& heading : headings) {
            keep(from, heading.start);
            from = heading.start + heading.level + 1;
        }
        keep(from, static_cast<int>(text.size()));
        text = kept;
        fontOf.resize(to);
        linkOf.resize(to);
    }

    StyledText result;
    QTextDocument& document = result.data().document;
    document.setDefaultFont(base);
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // One edit: outside it every run inserted would lay out its paragraph again.
    cursor.beginEditBlock();
    QTextCharFormat baseFormat;
    baseFormat.setFont(base);
    cursor.setBlockCharFormat(baseFormat);
    for (int i = 0; i < text.size();) {
        int j = i;
        while (j < text.size() && fontOf[static_cast<std::size_t>(j)] == fontOf[static_cast<std::size_t>(i)] &&
               linkOf[static_cast<std::size_t>(j)] == linkOf[static_cast<std::size_t>(i)])
            ++j;
        QTextCharFormat format;
        format.setFont(fonts[static_cast<std::size_t>(fontOf[static_cast<std::size_t>(i)])]);
        if (const int link = linkOf[static_cast<std::size_t>(i)]; link >= 0) {
            format.setAnchor(true);
            format.setAnchorHref(links[static_cast<std::size_t>(link)]);
        }
        cursor.insertText(text.mid(i, j - i), format);
        i = j;
    }
    cursor.endEditBlock();
    return result;
}

} // namespace morphlane::DocumentConverter
