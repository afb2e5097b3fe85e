#pragma once

#include "Motion.h"
#include "engine/FileItem.h"
#include "engine/Tool.h"
#include "quick/QuickConvertModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace morphlane {

/// The single line under the ring's disc: what the selected choice will write while choosing, how far a run
/// is while working, the keys that reveal and undo after a run. White text with dark shadows, at most 280
/// wide (shortened in the middle); a change of text cross-fades with a short spring. Follows the model;
/// ignores the mouse. GUI thread.
class HintPill final : public QWidget {
    Q_OBJECT

public:
    static constexpr double maximumWidth = 280;

    explicit HintPill(QuickConvertModel* model, QWidget* parent = nullptr);

    /// The text for the model's state now (empty when the line says nothing).
    static QString text(const QuickConvertModel& model);
    /// The prediction for `choice` over `files`: the name of the file it will write (with the picture's size
    /// `imageSize` when known), a tool group's options, or a summary for several files.
    static QString outputName(const QuickChoice& choice, const std::vector<FileItem>& files,
                              std::optional<PixelSize> imageSize);
    /// The name `tool` will write for one file `base`.`ext` of `kind`, with what the tool does.
    static QString toolOutput(const Tool& tool, const QString& base, const QString& ext, FileKind kind,
                              std::optional<PixelSize> imageSize);
    /// `name`, followed by " · W × H" when `size` is known.
    static QString withSize(const QString& name, std::optional<PixelSize> size);

    /// The text shown now.
    QString shownText() const { return m_text; }
    /// The ring's fade of the whole line, 0 to 1.
    void setOpacity(double opacity);
    /// Without a compositor the line stands on a dark capsule of its own, as the window is cut to it.
    void setBacked(bool backed);
    /// The capsule the line stands on (parent coordinates); empty when the line is empty.
    QRectF capsule() const;
    /// Puts the middle of the line at `center` (parent coordinates).
    void placeAt(QPointF center);

    void finishAnimations();
    bool isAnimating() const { return m_ticker.isActive(); }

Q_SIGNALS:
    /// The text changed, and with it the capsule.
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool frame(double seconds);
    QImage render(const QString& text) const;
    const QImage& textImage();
    double textWidth(const QString& text) const;

    QPointer<QuickConvertModel> m_model;
    QString m_text;
    QString m_previous;
    /// The line drawn, made when first painted: a line replaced before it was ever shown (the hint is
    /// transparent while the ring opens) is never drawn.
    QImage m_textImage;
    bool m_textStale = false;
    QImage m_previousImage;
    double m_opacity = 1;
    bool m_backed = false;
    QPointF m_center;
    AnimatedValue m_change{1};
    FrameTicker m_ticker;
};

} // namespace morphlane
