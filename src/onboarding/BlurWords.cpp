#include "BlurWords.h"

#include "SceneKit.h"
#include "ui/PictureCaches.h"
#include "ui/ShadowCache.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace morphlane {
namespace {

// A word as a white picture blurred by `blur` (whole logical pixels), with room around it for the blur. The
// pictures are kept: a reveal passes through thirteen blur steps per word, and a settled word is one blit.
struct WordPicture {
    QPixmap pixmap;
    QPointF origin; // where the text's baseline start lies in the picture, logical pixels
};

WordPicture wordPicture(const QString& word, const QFont& font, int blur, qreal dpr)
{
    static QCache<QString, WordPicture> cache(48 * 1024); // cost: KiB of pixels
    [[maybe_unused]] static const bool released = PictureCaches::add([] { cache.clear(); });
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(word, font.key()).arg(blur).arg(dpr);
    if (const WordPicture* cached = cache.object(key))
        return *cached;

    const QFontMetricsF metrics(font);
    const qreal margin = std::ceil(1.5 * blur) + 2;
    const QSizeF logical(metrics.horizontalAdvance(word) + 2 * margin, metrics.height() + 2 * margin);
    QImage image((logical * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPointF origin(margin, margin + metrics.ascent());
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(dpr, dpr);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(origin, word);
    }
    if (blur > 0)
        ShadowCache::blur(image, blur / 2.0 * dpr);
    image.setDevicePixelRatio(dpr);
    auto* picture = new WordPicture{QPixmap::fromImage(std::move(image)), origin};
    const WordPicture result = *picture;
    cache.insert(key, picture, std::max<qsizetype>(1, picture->pixmap.width() * picture->pixmap.height() / 256));
    return result;
}

// The words of a text measured in a font, kept: measuring shapes the text, which a frame should not repeat.
struct Measured {
    QStringList words;
    std::vector<qreal> advances;
    qreal height = 0;
    qreal ascent = 0;
};

const Measured& measured(const QString& text, const QFont& font)
{
    static QHash<QString, Measured> known;
    const QString key = text + QLatin1Char('|') + font.key();
    auto found = known.find(key);
    if (found == known.end()) {
        Measured m;
        m.words = SceneKit::words(text);
        const QFontMetricsF metrics(font);
        for (const QString& word : m.words)
            m.advances.push_back(metrics.horizontalAdvance(word));
        m.height = metrics.height();
        m.ascent = metrics.ascent();
        found = known.insert(key, std::move(m));
    }
    return *found;
}

} // namespace

QFont BlurWords::font() const
{
    if (!serif) {
        QFont f = SceneKit::systemFont(size, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.035 * size);
        return f;
    }
    QFont f(QStringLiteral("serif"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(1.06 * size))));
    f.setWeight(QFont::Normal);
    f.setItalic(true);
    return f;
}

QSizeF BlurWords::rowSize() const
{
    const Measured& m = measured(text, font());
    if (m.words.isEmpty())
        return {};
    qreal width = 0.24 * size * static_cast<qreal>(m.words.size() - 1);
    for (qreal advance : m.advances)
        width += advance;
    return {width, m.height};
}

void BlurWords::paint(QPainter& painter, QPointF centre, double t) const
{
    const QFont f = font();
    const Measured& m = measured(text, f);
    if (m.words.isEmpty())
        return;
    const QSizeF row = rowSize();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal baseline = centre.y() - row.height() / 2 + m.ascent;
    qreal x = centre.x() - row.width() / 2;
    const qreal opacity = painter.opacity();
    for (int i = 0; i < m.words.size(); ++i) {
        const QString& word = m.words[i];
        const SceneKit::WordLook look = SceneKit::wordLook(i, at, gap, size, t);
        if (look.opacity > 0.002) {
            const WordPicture picture = wordPicture(word, f, static_cast<int>(std::lround(look.blur)), dpr);
            painter.setOpacity(opacity * look.opacity);
            painter.drawPixmap(QPointF(x, baseline + look.offsetY) - picture.origin, picture.pixmap);
        }
        x += m.advances[static_cast<std::size_t>(i)] + 0.24 * size;
    }
    painter.setOpacity(opacity);
}

void paintWordStack(QPainter& painter, QPointF centre, double spacing, const BlurWords& top, const BlurWords& bottom,
                    double t)
{
    const qreal topHeight = top.rowSize().height();
    const qreal bottomHeight = bottom.rowSize().height();
    const qreal y = centre.y() - (topHeight + spacing + bottomHeight) / 2;
    top.paint(painter, QPointF(centre.x(), y + topHeight / 2), t);
    bottom.paint(painter, QPointF(centre.x(), y + topHeight + spacing + bottomHeight / 2), t);
}

void paintWordRow(QPainter& painter, QPointF centre, double spacing, const BlurWords& left, const BlurWords& right,
                  double t)
{
    const qreal leftWidth = left.rowSize().width();
    const qreal rightWidth = right.rowSize().width();
    const qreal x = centre.x() - (leftWidth + spacing + rightWidth) / 2;
    left.paint(painter, QPointF(x + leftWidth / 2, centre.y()), t);
    right.paint(painter, QPointF(x + leftWidth + spacing + rightWidth / 2, centre.y()), t);
}

} // namespace morphlane
