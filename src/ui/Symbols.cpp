#include "ui/Symbols.h"

#include <QIcon>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <cmath>

namespace morphlane::Symbols {
namespace {

struct Entry {
    std::string_view symbol;
    std::array<const char*, 3> icons; // best first; nullptr ends the list
};

// The one table from the designed symbol names to freedesktop icon names (symbolic variants first; Adwaita has
// them all).
constexpr std::array<Entry, 34> table = {{
    {"photo", {"image-x-generic-symbolic", "image-x-generic", nullptr}},
    {"doc.richtext", {"x-office-document-symbolic", "application-pdf", nullptr}},
    {"doc.text", {"text-x-generic-symbolic", "text-x-generic", nullptr}},
    {"waveform", {"audio-x-generic-symbolic", "audio-x-generic", nullptr}},
    {"film", {"video-x-generic-symbolic", "video-x-generic", nullptr}},
    {"questionmark.square.dashed", {"dialog-question-symbolic", "dialog-question", nullptr}},
    {"questionmark.circle", {"dialog-question-symbolic", "help-about", nullptr}},
    {"crop", {"transform-crop", "zoom-fit-best-symbolic", nullptr}},
    {"arrow.down.right.and.arrow.up.left", {"view-restore-symbolic", "view-restore", nullptr}},
    {"rotate.right", {"object-rotate-right-symbolic", "object-rotate-right", nullptr}},
    {"checkmark", {"object-select-symbolic", "emblem-ok-symbolic", nullptr}},
    {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning", nullptr}},
    {"arrow.uturn.backward", {"edit-undo-symbolic", "edit-undo", nullptr}},
    {"xmark", {"window-close-symbolic", "window-close", nullptr}},
    {"record.circle", {"media-record-symbolic", "media-record", nullptr}},
    {"arrow.triangle.2.circlepath", {"view-refresh-symbolic", "view-refresh", nullptr}},
    {"gearshape.fill", {"emblem-system-symbolic", "preferences-system", nullptr}},
    {"arrow.down.circle.fill", {"software-update-available-symbolic", "go-down-symbolic", nullptr}},
    {"bubble.left.fill", {"chat-message-new-symbolic", "mail-message-new", nullptr}},
    {"bubble.left", {"chat-message-new-symbolic", "mail-message-new", nullptr}},
    {"power", {"system-shutdown-symbolic", "system-shutdown", nullptr}},
    {"sparkles", {"starred-symbolic", "starred", nullptr}},
    {"keyboard", {"input-keyboard-symbolic", "input-keyboard", nullptr}},
    {"folder", {"folder-symbolic", "folder", nullptr}},
    {"folder.fill", {"folder-symbolic", "folder", nullptr}},
    {"lock.fill", {"changes-prevent-symbolic", "system-lock-screen", nullptr}},
    {"lock.open.fill", {"changes-allow-symbolic", nullptr, nullptr}},
    {"location.slash.fill", {"location-services-disabled-symbolic", nullptr, nullptr}},
    {"cursorarrow.click.2", {"input-mouse-symbolic", "input-mouse", nullptr}},
    {"cursorarrow.rays", {"find-location-symbolic", "input-mouse-symbolic", nullptr}},
    {"chart.bar.fill", {"utilities-system-monitor-symbolic", "x-office-spreadsheet-symbolic", nullptr}},
    {"play.circle", {"media-playback-start-symbolic", "media-playback-start", nullptr}},
    {"arrow.right", {"go-next-symbolic", "go-next", nullptr}},
    {"arrow.down", {"go-down-symbolic", "go-down", nullptr}},
}};

// Outside a desktop session Qt's theme is often bare; Adwaita, installed with the application, fills in.
void ensureFallbackTheme()
{
    static const bool done = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

QIcon themeIcon(std::string_view symbol)
{
    ensureFallbackTheme();
    for (const QString& name : iconNames(symbol))
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

} // namespace

QStringList iconNames(std::string_view symbol)
{
    QStringList names;
    const auto entry = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.symbol == symbol; });
    if (entry == table.end())
        return names;
    for (const char* icon : entry->icons)
        if (icon)
            names.append(QString::fromLatin1(icon));
    return names;
}

QPixmap pixmap(std::string_view symbol, qreal side, const QColor& color, qreal dpr)
{
    const QString key = QStringLiteral("morphlane-symbol %1 %2 %3 %4")
                            .arg(QLatin1String(symbol.data(), static_cast<qsizetype>(symbol.size())))
                            .arg(side)
                            .arg(color.name(QColor::HexArgb))
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QIcon icon = themeIcon(symbol);
    if (icon.isNull())
        return {};
    const int pixels = std::max(1, static_cast<int>(std::lround(side * dpr)));
    QImage image = icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (image.width() != pixels)
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Keep the icon's shape (its alpha), paint it in one colour.
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& color)
{
    const qreal side = std::min(rect.width(), rect.height());
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, side, color, dpr);
    if (image.isNull())
        return;
    const QSizeF drawn = QSizeF(image.size()) / dpr;
    painter.drawPixmap(QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image,
                       QRectF(image.rect()));
}

} // namespace morphlane::Symbols
