#pragma once

#include "engine/FileKind.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>

class QPainter;
class QVariantAnimation;

namespace morphlane {

/// A square preview of a file, `size` on each side: the kind's symbol in the kind's tint until a picture of the
/// file arrives (`ThumbnailLoader`), then the picture, cross-faded in over 0.2 s. The picture is asked for when
/// the widget is shown and again when the file changes; a widget that is hidden or gone ignores a late answer.
/// Without a picture the symbol stays. GUI thread only.
class Thumbnail final : public QWidget {
public:
    Thumbnail(const std::filesystem::path& file, FileKind kind, qreal size, QWidget* parent = nullptr);

    const std::filesystem::path& file() const { return m_file; }
    FileKind kind() const { return m_kind; }
    /// Shows another file: back to the symbol, and its picture is asked for.
    void setFile(const std::filesystem::path& file, FileKind kind);
    qreal tileSize() const { return m_size; }
    void setTileSize(qreal size);

    /// Whether the file's picture has arrived.
    bool hasImage() const { return !m_image.isNull(); }
    /// How far the picture has faded in (0 … 1).
    qreal imageOpacity() const;

    QSize sizeHint() const override;

    /// Paints a tile in `tile` (a square) for views that draw it themselves: the tint, the symbol and, at
    /// `imageOpacity`, the picture (when not null), clipped to the rounded square within the painter's own clip
    /// and at the painter's opacity.
    static void paint(QPainter& painter, const QRectF& tile, FileKind kind, const QImage& image, qreal imageOpacity);

    /// The designed symbol name of a kind ("photo", "doc.richtext", …).
    static const char* symbolName(FileKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startLoading();

    std::filesystem::path m_file;
    FileKind m_kind;
    qreal m_size;
    QImage m_image;
    QVariantAnimation* m_fade;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
};

} // namespace morphlane
