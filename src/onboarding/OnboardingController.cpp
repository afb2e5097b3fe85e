#include "onboarding/OnboardingController.h"

#include "OnboardingGeometry.h"
#include "OnboardingKeyFilter.h"
#include "OnboardingView.h"
#include "app/Defaults.h"
#include "platform/AccessTrust.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"
#include "ui/WindowConfigurator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

namespace morphlane {
namespace {

Q_LOGGING_CATEGORY(lcOnboarding, "morphlane.onboarding")

const QString stepArgument = QStringLiteral("--onboarding-step=");

// The guide's top-level window: reports its closing, whoever closes it, once it has gone (see hideAfterLastFrame). A
// close is declined and the window hidden instead, so that its platform window goes only with the widget (its
// controller deletes it later): an accepted close would destroy the platform window at once while the scenes'
// animation may have a repaint queued, which on Wayland (Qt 6.4) reads the gone window (see hideOnClose).
class GuideWindow final : public QWidget {
public:
    explicit GuideWindow(std::function<void()> closing)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
        , m_closing(std::move(closing))
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (!event->isAccepted())
            return;
        event->ignore();
        // Reported once, when the window has gone: a show before that keeps it, and a later close reports.
        hideAfterLastFrame(this, [this] {
            if (m_closing)
                std::exchange(m_closing, nullptr)();
        });
    }

private:
    std::function<void()> m_closing;
};

OnboardingController::Environment completed(OnboardingController::Environment environment)
{
    if (!environment.arguments)
        environment.arguments = [] { return QCoreApplication::arguments(); };
    if (!environment.trusted)
        environment.trusted = [] { return Platform::instance().accessTrust().isTrusted(); };
    if (!environment.defaults)
        environment.defaults = &Defaults::standard();
    if (!environment.loginItem)
        environment.loginItem = [] { return LoginItem::create(); };
    if (!environment.play)
        environment.play = [](SystemSound sound) { Platform::instance().sounds().play(sound); };
    if (!environment.model.defaults)
        environment.model.defaults = environment.defaults;
    return environment;
}

} // namespace

OnboardingController& OnboardingController::shared()
{
    static auto* controller = new OnboardingController(qApp);
    return *controller;
}

OnboardingController::OnboardingController(QObject* parent)
    : OnboardingController(Environment(), parent)
{
}

OnboardingController::OnboardingController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(completed(std::move(environment)))
{
}

OnboardingController::~OnboardingController()
{
    delete m_window;
    delete m_model;
}

QWidget* OnboardingController::window() const
{
    return m_window;
}

bool OnboardingController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void OnboardingController::setTrayIcon(std::function<std::optional<QRect>()> trayIcon)
{
    m_environment.trayIcon = std::move(trayIcon);
}

void OnboardingController::applyLaunchArguments(const QStringList& arguments, OnboardingModel& model)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    for (const QString& argument : arguments) {
        if (argument.startsWith(stepArgument)) {
            const QString value = argument.mid(stepArgument.size());
            bool ok = false;
            const qlonglong step = decimal.match(value).hasMatch() ? value.toLongLong(&ok) : -1;
            if (ok && step >= 0 && step <= 4)
                model.setStep(static_cast<OnboardingModel::Step>(step));
        }
        if (argument == QLatin1String("--practice=open"))
            model.setPractice(OnboardingModel::Practice::open);
        if (argument == QLatin1String("--practice=done"))
            model.setPractice(OnboardingModel::Practice::done);
    }
}

QRect OnboardingController::shrinkTarget(const std::optional<QRect>& trayIcon, const QRect& screen)
{
    const QPointF centre = trayIcon && trayIcon->isValid() ? QRectF(*trayIcon).center() : QRectF(screen).topRight();
    return QRectF(centre.x() - 18, centre.y() - 11, 36, 22).toRect();
}

void OnboardingController::build()
{
    auto* model = new OnboardingModel(m_environment.model, this);
    applyLaunchArguments(m_environment.arguments(), *model);

    auto* window = new GuideWindow([this] { windowClosed(); });
    // Qt gives no window an empty title (it falls back to the program's file name): the guide is named as the
    // program's other windows are.
    window->setWindowTitle(QStringLiteral("Morphlane"));
    window->setFixedSize(OnboardingGeometry::windowSize.toSize());
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(dark);
    window->setAutoFillBackground(true);
    QPointer<OnboardingController> self(this);
    auto* view = new OnboardingView(
        *model,
        [self] {
            if (self)
                self->finish();
        },
        {}, window);
    view->move(0, 0);
    view->setFocus();
    new WindowConfigurator(window);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_window = window;
    m_model = model;
    qCDebug(lcOnboarding) << "guide opened on step" << int(model->step());
}

void OnboardingController::show()
{
    if (!m_window)
        build();
    if (m_model)
        m_model->startPolling();
    m_window->show();
    if (!m_keyFilter && m_model && m_window->windowHandle()) {
        m_keyFilter = new OnboardingKeyFilter(*m_model, m_window);
        m_window->windowHandle()->installEventFilter(m_keyFilter);
    }
    bringToFront(m_window);
}

void OnboardingController::finish()
{
    m_environment.defaults->set(completeKey, true);
    if (m_model)
        applyLoginItem();
    if (!m_window)
        return;

    QWidget* window = m_window;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> icon = m_environment.trayIcon ? m_environment.trayIcon() : std::nullopt;
    const QRect target = shrinkTarget(icon, screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800));
    m_environment.play(SystemSound::pop);

    // A slow start that speeds into the target.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.6, 0.0), QPointF(0.8, 0.2), QPointF(1, 1));
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* group = new QParallelAnimationGroup(window);
    auto* frame = new QPropertyAnimation(window, "geometry", group);
    frame->setEndValue(target);
    auto* alpha = new QPropertyAnimation(window, "windowOpacity", group);
    alpha->setEndValue(0.0);
    for (QPropertyAnimation* animation : {frame, alpha}) {
        animation->setDuration(shrinkMs);
        animation->setEasingCurve(curve);
    }
    connect(group, &QAbstractAnimation::finished, window, [window] {
        window->close();
        window->setWindowOpacity(1);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingController::applyLoginItem()
{
    try {
        const std::unique_ptr<LoginItem> item = m_environment.loginItem();
        if (m_model->openAtLogin())
            item->registerItem();
        else
            item->unregisterItem();
    } catch (const std::exception& error) {
        // The guide still finishes; the settings window can switch the item later.
        qCWarning(lcOnboarding).noquote() << QStringLiteral("Morphlane login item: ") + QString::fromUtf8(error.what());
    }
}

void OnboardingController::windowClosed()
{
    if (m_model)
        m_model->stopPolling();
    delete m_keyFilter;
    if (m_environment.trusted())
        m_environment.defaults->set(completeKey, true);
    if (m_window)
        m_window->deleteLater();
    if (m_model)
        m_model->deleteLater();
    m_window = nullptr;
    m_model = nullptr;
    Q_EMIT closed();
}

} // namespace morphlane
