#pragma once

#include "SceneWidget.h"

#include <QPointer>

namespace morphlane {

class OnboardingModel;

/// The hello step: six coloured dots fly in and assemble the application's mark, the tagline "Every file." /
/// "One tap." rises word by word, and after 3.6 s the step is released (the model's `helloReady`), which lets
/// any key advance. Each showing replays the film: `helloReady` is false again until 3.6 s have passed.
class ColdOpenScene final : public SceneWidget {
public:
    explicit ColdOpenScene(OnboardingModel& model, QWidget* parent = nullptr);

    /// The home of dot `i` (0 … 5) in the mark, from the mark's centre.
    static QPointF dotHome(int i);
    /// Where dot `i` wanders at time t before it flies home, from the mark's centre.
    static QPointF dotWild(int i, double t);
    /// Where dot `i` stands at time t: wild until 1.0 s, home from 2.0 s.
    static QPointF dotAt(int i, double t);

protected:
    void paintScene(QPainter& painter, double t) override;
    void appeared() override;

private:
    void paintLogo(QPainter& painter, QPointF centre, double t);

    QPointer<OnboardingModel> m_model;
};

} // namespace morphlane
