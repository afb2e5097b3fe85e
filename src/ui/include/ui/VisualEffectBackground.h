#pragma once

#include "ui/LookGeometry.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace morphlane {

/// The dark backdrop of a window or of a piece of glass, for a given material.
///
/// With a compositing manager and a translucent window (see `makeTranslucent`) it is a translucent fill, and the
/// compositor is asked to blur what lies behind the window. Without a compositor (or in an opaque window) the
/// fill is opaque and, when the backdrop's shape does not cover the window, the window is cut to that shape, so
/// no black corners show. The window's own backdrop (`Material::underWindowBackground`) turns flat while its
/// window is inactive; the glass (`Material::hudWindow`) stays the same.
///
/// One per window: it sets the window's blur hint and shape mask. Views that draw several pieces of glass in one
/// window draw them with `paint` over this backdrop. GUI thread only.
class VisualEffectBackground final : public QWidget {
public:
    explicit VisualEffectBackground(Material material, QWidget* parent = nullptr);
    ~VisualEffectBackground() override;

    Material material() const { return m_material; }

    /// The backdrop's shape in this widget's coordinates; an empty path (the default) is the whole widget.
    void setShape(const QPainterPath& shape);
    QPainterPath shape() const;

    /// Whether the backdrop is translucent: a compositor ran when the window was last shown or activated, and
    /// the window is translucent.
    bool isComposited() const { return m_composited; }

    /// Makes `window` an ARGB window; call it before the window is first shown.
    static void makeTranslucent(QWidget* window);

    /// Fills `shape` with the backdrop of `material`, for views that draw glass themselves.
    static void paint(QPainter& painter, const QPainterPath& shape, Material material, bool composited,
                      bool windowActive);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Checks for a compositor again and sets the window's blur hint and shape mask to match.
    void refresh();
    void updateWindowMask();

    Material m_material;
    QPainterPath m_shape;
    bool m_composited = false;
    QPointer<QWidget> m_maskedWindow;
};

} // namespace morphlane
