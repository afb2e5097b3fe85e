#include "document/DocumentWalker.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace morphlane::DocumentWalker {

RunStyle runStyle(const QTextCharFormat& format)
{
    RunStyle style;
    style.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold;
    style.italic = format.fontItalic();
    style.underline = format.fontUnderline();
    style.strike = format.fontStrikeOut();
    if (format.hasProperty(QTextFormat::FontPointSize))
        style.pointSize = format.fontPointSize();
    else if (format.hasProperty(QTextFormat::FontPixelSize))
        style.pointSize = format.intProperty(QTextFormat::FontPixelSize); // laid out at 72 dpi: 1 px = 1 pt
    else if (format.hasProperty(QTextFormat::FontSizeAdjustment)) {
        const QFont font = format.font();
        style.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    }
    if (style.pointSize && *style.pointSize <= 0)
        style.pointSize.reset();
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        style.color = format.foreground().color();
    return style;
}

std::optional<ListInfo> listInfo(const QTextBlock& block)
{
    QTextList* list = block.textList();
    if (!list)
        return std::nullopt;
    const QTextListFormat format = list->format();
    ListInfo info;
    info.list = list;
    info.level = std::max(0, format.indent() - 1);
    switch (format.style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: info.ordered = true; break;
    default: info.ordered = false;
    }
    info.number = list->itemNumber(block) + 1;
    return info;
}

int headingLevel(const QTextBlock& block)
{
    const int level = block.blockFormat().headingLevel();
    return level >= 1 && level <= 6 ? level : 0;
}

std::optional<Picture> picture(const QTextDocument& document, const QTextImageFormat& format)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    Picture result;
    QImage image;
    if (resource.userType() == QMetaType::QByteArray) {
        result.data = resource.toByteArray();
        QBuffer buffer(&result.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QByteArray kind = reader.format();
        const QSize size = reader.size();
        if (!size.isValid())
            return std::nullopt;
        result.width = size.width() * 0.75;
        result.height = size.height() * 0.75;
        if (kind == "jpeg" || kind == "jpg")
            result.jpeg = true;
        else if (kind != "png")
            image = reader.read(); // stored again as PNG
    } else if (resource.userType() == QMetaType::QImage) {
        image = resource.value<QImage>();
        result.width = image.width() * 0.75;
        result.height = image.height() * 0.75;
    } else {
        return std::nullopt;
    }
    if (!image.isNull()) {
        result.data.clear();
        QBuffer buffer(&result.data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (result.data.isEmpty())
        return std::nullopt;
    // the size the document shows it at, in points (it keeps CSS pixels)
    if (format.width() > 0)
        result.width = format.width() * 0.75;
    if (format.height() > 0)
        result.height = format.height() * 0.75;
    return result;
}

void forEachRun(const QTextBlock& block, const std::function<void(const QString&, const RunStyle&)>& run,
                const std::function<void(const Picture&)>& pictureFound)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            if (pictureFound && block.document())
                if (const auto found = picture(*block.document(), format.toImageFormat()))
                    for (int i = 0; i < fragment.length(); ++i)
                        pictureFound(*found);
            continue;
        }
        run(cleanText(fragment.text()), runStyle(format));
    }
}

void ListNesting::enter(const std::optional<ListInfo>& list)
{
    const std::size_t depth = list ? static_cast<std::size_t>(std::min(list->level, 8)) + 1 : 0;
    const auto closeLevel = [&] {
        if (m_open.back().itemOpen)
            m_sink.closeItem();
        m_sink.closeList();
        m_open.pop_back();
    };
    while (m_open.size() > depth)
        closeLevel();
    if (!list)
        return;
    if (m_open.size() == depth && m_open.back().list != list->list)
        closeLevel();
    while (m_open.size() < depth) {
        if (!m_open.empty() && !m_open.back().itemOpen) { // a deeper list lives inside an item
            m_sink.openItem();
            m_open.back().itemOpen = true;
        }
        m_sink.openList(list->ordered, static_cast<int>(m_open.size()));
        m_open.push_back({m_open.size() + 1 == depth ? list->list : nullptr, false});
    }
    if (m_open.back().itemOpen)
        m_sink.closeItem();
    m_sink.openItem();
    m_open.back().itemOpen = true;
}

namespace {

void walkRange(QTextFrame::iterator it, Visitor& visitor)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                visitor.table(table);
            else
                walk(child, visitor);
        } else if (it.currentBlock().isValid()) {
            visitor.paragraph(it.currentBlock());
        }
    }
}

} // namespace

void walk(QTextFrame* frame, Visitor& visitor)
{
    walkRange(frame->begin(), visitor);
}

void walk(const QTextTableCell& cell, Visitor& visitor)
{
    walkRange(cell.begin(), visitor); // a cell's iterator ends where the cell ends
}

QChar bulletFor(int level)
{
    static const char16_t bullets[3] = {u'\u2022', u'\u25E6', u'\u25AA'};
    return QChar(bullets[level % 3]);
}

QString cleanText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar::ParagraphSeparator)
            out += QChar::LineSeparator;
        else if (c == QChar::ObjectReplacementCharacter || c.unicode() >= 0xFFFE)
            continue;
        else if (c == QLatin1Char('\t') || c.unicode() >= 0x20)
            out += c;
    }
    return out;
}

} // namespace morphlane::DocumentWalker
