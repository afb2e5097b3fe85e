#pragma once

#include "quick/QuickConvertModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace morphlane {

class Keycap;

/// The white capsule button at the end of a problem row.
class CapsuleButton final : public QAbstractButton {
    Q_OBJECT

public:
    CapsuleButton(const QString& title, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

/// The row inside the problem pill: a pair of keycaps or a symbol, the problem's sentence and, for the two
/// permission problems, a button that leads to the desktop's settings. GUI thread.
class MessageRow final : public QWidget {
    Q_OBJECT

public:
    using Problem = QuickConvertModel::Problem;

    /// A problem's button: its title and what it does.
    struct Action {
        QString title;
        std::function<void()> perform;
    };

    MessageRow(Problem problem, QWidget* parent);

    Problem problem() const { return m_problem; }
    /// The sentence shown for `problem`.
    static QString sentence(Problem problem);
    /// The button of `problem`, if it has one.
    static std::optional<Action> action(Problem problem);
    /// The name of the symbol shown instead of the keycaps; null for the problems that show keycaps.
    static const char* symbol(Problem problem);

    /// The row's fitting size: as wide as its content, as high as its tallest item.
    QSize sizeHint() const override;
    /// The action button, or nothing.
    CapsuleButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double leadingWidth() const;

    Problem m_problem;
    std::vector<Keycap*> m_keycaps;
    CapsuleButton* m_button = nullptr;
};

} // namespace morphlane
