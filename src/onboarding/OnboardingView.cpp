#include "OnboardingView.h"

#include "CinemaBackdrop.h"
#include "OnboardingFooter.h"
#include "OnboardingGeometry.h"
#include "OnboardingSceneLayer.h"
#include "OnboardingScenes.h"
#include "SceneWidget.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace morphlane {

using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;

OnboardingView::OnboardingView(OnboardingModel& model, std::function<void()> finish, Clock now, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_finish(std::move(finish))
    , m_now(now ? std::move(now) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_frameTimer(new QTimer(this))
{
    m_clock.start();
    setFixedSize(OnboardingGeometry::windowSize.toSize());
    setFocusPolicy(Qt::StrongFocus);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    dark.setColor(QPalette::ButtonText, Qt::white);
    setPalette(dark);
    setAutoFillBackground(true);

    m_backdrop = new CinemaBackdrop(&model, this);
    m_backdrop->setGeometry(rect());
    m_scenes = new OnboardingSceneLayer(this);
    m_scenes->setGeometry(rect());
    m_footer = new OnboardingFooter(this);
    m_footer->setGeometry(OnboardingGeometry::footerRow(size()).toRect());

    m_shownStep = model.step();
    m_scenes->setScene(makeScene(model.step(), model), true, false, seconds());
    m_footer->setStep(int(model.step()), false, seconds());
    m_footer->setPrimaryShown(model.step() != Step::hello || model.helloReady(), false, seconds());
    updateFooter();

    connect(m_footer->primary(), &QAbstractButton::clicked, this, &OnboardingView::primaryAction);
    connect(m_footer->back(), &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->back();
    });
    connect(&model, &OnboardingModel::stepChanged, this, &OnboardingView::showStep);
    connect(&model, &OnboardingModel::advanceRequestChanged, this, &OnboardingView::primaryAction);
    connect(&model, &OnboardingModel::practiceChanged, this, &OnboardingView::updateFooter);
    connect(&model, &OnboardingModel::permissionsChanged, this, &OnboardingView::updateFooter);
    connect(&model, &OnboardingModel::helloReadyChanged, this, [this](bool ready) {
        if (m_model && m_model->step() == Step::hello)
            m_footer->setPrimaryShown(ready, true, seconds());
    });

    // The scenes read the model as they draw: any change of it may change any part of the scene.
    const auto redrawScene = [this] {
        if (auto* scene = dynamic_cast<SceneWidget*>(m_scenes->scene()))
            scene->redrawWhole();
    };
    connect(&model, &OnboardingModel::accessibilityChanged, this, redrawScene);
    connect(&model, &OnboardingModel::finderChanged, this, redrawScene);
    connect(&model, &OnboardingModel::foldersGrantedChanged, this, redrawScene);
    connect(&model, &OnboardingModel::openAtLoginChanged, this, redrawScene);
    connect(&model, &OnboardingModel::helloReadyChanged, this, redrawScene);
    connect(&model, &OnboardingModel::heldKeysChanged, this, redrawScene);
    connect(&model, &OnboardingModel::practiceChanged, this, redrawScene);
    connect(&model, &OnboardingModel::practiceChoiceChanged, this, redrawScene);
    connect(&model, &OnboardingModel::permissionsChanged, this, redrawScene);

    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &OnboardingView::frame);
}

OnboardingView::~OnboardingView() = default;

QString OnboardingView::primaryTitle(Step step, Practice practice, bool permissionsReady)
{
    switch (step) {
    case Step::hello: return QStringLiteral("Begin");
    case Step::problem: return QStringLiteral("Show Me");
    case Step::tryIt: return practice == Practice::done ? QStringLiteral("Continue") : QStringLiteral("Skip");
    case Step::permissions: return permissionsReady ? QStringLiteral("Continue") : QStringLiteral("Skip for Now");
    case Step::finale: return QStringLiteral("Start Converting");
    }
    return {};
}

QAbstractButton* OnboardingView::primaryButton() const
{
    return m_footer->primary();
}

QAbstractButton* OnboardingView::backButton() const
{
    return m_footer->back();
}

QWidget* OnboardingView::scene() const
{
    return m_scenes->scene();
}

bool OnboardingView::isTransitioning() const
{
    return m_scenes->isTransitioning();
}

double OnboardingView::primaryOpacity() const
{
    return m_footer->primaryOpacity();
}

bool OnboardingView::isAnimating() const
{
    return m_frameTimer->isActive();
}

void OnboardingView::settle()
{
    m_scenes->finishTransition();
    m_footer->settle();
    m_backdrop->update();
}

double OnboardingView::seconds() const
{
    return double(m_clock.nsecsElapsed()) / 1e9;
}

void OnboardingView::primaryAction()
{
    const auto now = m_now();
    if (m_lastAdvance && now - *m_lastAdvance <= advanceDebounce)
        return;
    m_lastAdvance = now;
    if (!m_model)
        return;
    if (m_model->step() == Step::finale) {
        if (m_finish)
            m_finish();
        return;
    }
    m_model->next();
}

void OnboardingView::showStep(Step step)
{
    if (!m_model)
        return;
    const auto* current = m_scenes->scene();
    const Step shown = m_shownStep;
    if (current && step == shown)
        return;
    m_forward = int(step) >= int(shown);
    m_shownStep = step;
    const double now = seconds();
    m_scenes->setScene(makeScene(step, *m_model), m_forward, true, now);
    m_footer->setStep(int(step), true, now);
    m_footer->setPrimaryShown(step != Step::hello || m_model->helloReady(), false, now);
    updateFooter();
}

void OnboardingView::updateFooter()
{
    if (!m_model)
        return;
    const Step step = m_model->step();
    m_footer->setPrimaryTitle(primaryTitle(step, m_model->practice(), m_model->permissionsReady()));
    m_footer->setBackVisible(step == Step::problem || step == Step::tryIt || step == Step::permissions);
}

void OnboardingView::frame()
{
    const double now = seconds();
    // Each layer asks for a repaint of what it changed itself: the backdrop covers the whole window and is
    // opaque, so a repaint asked for this view alone would draw nothing.
    m_backdrop->advance();
    m_scenes->tick(now);
    if (!m_scenes->isTransitioning())
        if (auto* scene = dynamic_cast<SceneWidget*>(m_scenes->scene()))
            scene->advance();
    m_footer->tick(now);
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Return presses the primary button, the window's default action.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_footer->primary()->animateClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60;
    m_frameTimer->start(std::max(1, int(std::lround(1000 / rate))));
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    m_frameTimer->stop();
    QWidget::hideEvent(event);
}

} // namespace morphlane
