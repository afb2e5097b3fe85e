// Stand-ins until the scenes land: each step shows its name, the backdrop is black.
#include "OnboardingScenes.h"

#include <QPainter>
#include <QWidget>

namespace morphlane {
namespace {

class PlaceholderScene final : public QWidget {
public:
    explicit PlaceholderScene(QString name)
        : m_name(std::move(name))
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
};

class BlackBackdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

std::unique_ptr<QWidget> makeScene(OnboardingModel::Step step, OnboardingModel&)
{
    static const char* const names[] = {"hello", "problem", "try it", "permissions", "finale"};
    return std::make_unique<PlaceholderScene>(QString::fromLatin1(names[static_cast<int>(step)]));
}

std::unique_ptr<QWidget> makeBackdrop(OnboardingModel&)
{
    return std::make_unique<BlackBackdrop>();
}

} // namespace morphlane
