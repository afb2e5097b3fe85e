#pragma once

#include "Motion.h"
#include "quick/QuickConvertModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace morphlane {

/// The round disc in the middle of the ring. Before and during a run it shows the first file's picture with a
/// count badge, dimmed while a tool group is open (with the group's symbol over it) and during a run (with a
/// progress arc in the accent colour); after a run the result's picture with a check badge or a large check
/// mark, a warning sign after a failure, an undo sign after an undo. Follows the model and animates every
/// change; ignores the mouse. GUI thread.
class Hub final : public QWidget {
    Q_OBJECT

public:
    static constexpr double diameter = 78;

    explicit Hub(QuickConvertModel* model, QWidget* parent = nullptr);

    /// Glass translucent (a compositor runs) or opaque.
    void setComposited(bool composited);
    /// Puts the hub's centre at `center` (parent coordinates).
    void placeAt(QPointF center);

    /// What the hub shows after a run.
    enum class Result { none, thumbnail, check, warning, undone };
    Result result() const { return m_result; }
    /// Whether the file pictures have arrived (first file; the single result).
    bool hasPreviewImage() const { return !m_previewImage.isNull(); }
    bool hasResultImage() const { return !m_resultImage.isNull(); }
    /// How many times the check mark has bounced.
    int bounces() const { return m_bounces; }

    void finishAnimations();
    bool isAnimating() const { return m_ticker.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void filesChanged();
    void phaseChanged();
    void groupChanged();
    void animate(AnimatedValue& value, double target, const Motion& motion);
    bool frame(double seconds);
    void paintPreview(QPainter& painter) const;
    void paintPreviewContent(QPainter& painter) const;
    void paintGroupSymbol(QPainter& painter) const;
    void paintProgress(QPainter& painter) const;
    void paintResult(QPainter& painter) const;
    void paintCheck(QPainter& painter, QPointF center, double side, double symbol) const;

    QPointer<QuickConvertModel> m_model;
    bool m_composited = true;
    QPointF m_center;

    std::optional<std::filesystem::path> m_previewFile;
    FileKind m_previewKind = FileKind::unsupported;
    int m_fileCount = 0;
    QImage m_previewImage;
    std::optional<ToolGroup> m_shownGroup;
    Result m_result = Result::none;
    std::filesystem::path m_resultFile;
    QImage m_resultImage;
    int m_bounces = 0;

    AnimatedValue m_previewShown{1};
    AnimatedValue m_previewDim{1};
    AnimatedValue m_previewFade{0};
    AnimatedValue m_resultFade{0};
    AnimatedValue m_groupShown{0};
    AnimatedValue m_progress{0};
    AnimatedValue m_resultShown{0};
    AnimatedValue m_checkScale{1};
    FrameTicker m_ticker;
};

} // namespace morphlane
