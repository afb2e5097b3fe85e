#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace morphlane {

/// A segmented capsule: one option per label, side by side (spacing 2, padded 2, on a capsule of white at 8 %);
/// the selected option's label is black on a white capsule, the others white at 70 %. A click on an option, or
/// the Left and Right keys while it has the focus, chooses it and calls `chosen`; the highlight then slides to it
/// (about 0.2 s). Choosing the selected option again calls `chosen` again. A selection outside the options (-1)
/// highlights nothing. Screen readers read the picker's name and the selected label as its value. GUI thread only.
class PillPicker final : public QWidget {
    Q_OBJECT

public:
    PillPicker(QStringList labels, int selected, QWidget* parent = nullptr);

    const QStringList& labels() const { return m_labels; }
    int selected() const { return m_selected; }
    /// Shows `index` as the selection (for a value changed elsewhere); calls nothing.
    void setSelected(int index);
    /// Called with the option the user chose.
    void setChosenHandler(std::function<void(int)> chosen) { m_chosen = std::move(chosen); }

    /// Each option's capsule, in widget coordinates.
    std::vector<QRectF> optionRects() const;
    /// Where the highlight is drawn now (empty when nothing is selected).
    QRectF highlightRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);
    void moveHighlightTo(int index);

    QStringList m_labels;
    int m_selected;
    std::function<void(int)> m_chosen;
    QRectF m_highlightFrom;
    QVariantAnimation* m_slide;
};

} // namespace morphlane
