#pragma once

#include "Motion.h"
#include "quick/QuickConvertModel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace morphlane {

/// The two lines under the hub after a run: the result's name or count and the space saved, the error's
/// sentence, or the undo message. Slides in from 6 below its place while fading in, and out the same way.
/// Follows the model; ignores the mouse. GUI thread.
class ResultCaption final : public QWidget {
    Q_OBJECT

public:
    explicit ResultCaption(QuickConvertModel* model, QWidget* parent = nullptr);

    /// The caption's width (the ring's radius × 2 − 30).
    void setCaptionWidth(double width);
    /// Puts the middle of the text at `center` (parent coordinates).
    void placeAt(QPointF center);

    /// The lines shown (or fading out); empty when there is nothing to say.
    QStringList lines() const { return m_lines; }
    /// 1 when fully shown, 0 when gone.
    double shown() const { return m_shown.value(); }

    /// The first line after a run that wrote `results`: the file's name for one, else the count and
    /// " files saved".
    static QString title(const std::vector<std::filesystem::path>& results);
    /// The second line: "Saved", with the results' total size and, from 5 % on, how much smaller they are than
    /// the sources (`sourceTotal` bytes). Reads the results' sizes now.
    static QString savedDetail(const std::vector<std::filesystem::path>& results, std::int64_t sourceTotal);
    /// The second line as it fits `width` (`measure` gives a text's painted width): the whole detail, or without
    /// its leading "Saved · " when it is wider ("2.35 MB · 51% smaller": the first line already names what was
    /// saved).
    static QString fittedDetail(const QString& detail, const std::function<double(const QString&)>& measure,
                                double width);
    /// A byte count the way file sizes read: "Zero KB", "1 byte", "512 bytes", "12 KB", "1.5 MB", "2.25 GB".
    static QString byteCountText(std::int64_t bytes);

    void finishAnimations();
    bool isAnimating() const { return m_ticker.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Style { done, failed, undone };
    void phaseChanged();
    bool frame(double seconds);

    QPointer<QuickConvertModel> m_model;
    QStringList m_lines;
    Style m_style = Style::done;
    QPointF m_center;
    AnimatedValue m_shown{0};
    FrameTicker m_ticker;
};

} // namespace morphlane
