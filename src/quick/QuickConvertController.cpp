#include "quick/QuickConvertController.h"

#include "PanelFade.h"
#include "PanelPlacement.h"
#include "QuickPanel.h"
#include "app/Defaults.h"
#include "app/Preferences.h"
#include "engine/FileItem.h"
#include "platform/AccessTrust.h"
#include "platform/LatencyTrace.h"
#include "platform/ModifierTap.h"
#include "platform/PanelSurface.h"
#include "platform/Platform.h"
#include "platform/PointerPresses.h"
#include "platform/Sounds.h"
#include "platform/WindowSystem.h"
#include "quick/QuickConvertView.h"
#include "ui/WindowConfigurator.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace morphlane {

using Problem = QuickConvertModel::Problem;

namespace {

PanelPlacement::Screen placementScreen(const QScreen* screen)
{
    return {QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

} // namespace

QuickConvertController& QuickConvertController::shared()
{
    static QuickConvertController* controller = new QuickConvertController();
    return *controller;
}

QuickConvertController::QuickConvertController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_model(std::make_unique<QuickConvertModel>())
{
    QPointer<QuickConvertController> self(this);
    m_model->setCloseAction([self] {
        if (self)
            self->close();
    });
}

QuickConvertController::~QuickConvertController()
{
    if (m_keyMonitor)
        Platform::instance().pointerPresses().stop();
    delete m_panel;
}

ModifierTap* QuickConvertController::trigger() const
{
    return m_trigger;
}

QWidget* QuickConvertController::panel() const
{
    return m_panel;
}

bool QuickConvertController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible() && !m_closing;
}

void QuickConvertController::setOnboarding(std::function<void()> show, std::function<bool()> visible)
{
    m_environment.showOnboarding = std::move(show);
    m_environment.onboardingVisible = std::move(visible);
}

bool QuickConvertController::trusted() const
{
    if (m_environment.trusted)
        return m_environment.trusted();
    return Platform::instance().accessTrust().isTrusted();
}

bool QuickConvertController::onboardingComplete() const
{
    if (m_environment.onboardingComplete)
        return m_environment.onboardingComplete();
    return Defaults::standard().boolOrFalse(QStringLiteral("onboardingComplete"));
}

void QuickConvertController::showOnboarding()
{
    // Until the guide exists, nothing opens.
    if (m_environment.showOnboarding)
        m_environment.showOnboarding();
}

void QuickConvertController::start()
{
    QPointer<QuickConvertController> self(this);
    m_trigger = new ModifierTap(
        [self] {
            if (self)
                self->showForFinderSelection();
        },
        [] {
            const Shortcut& shortcut = Preferences::shared().shortcut();
            return TriggerShortcut{shortcut.modifiers, shortcut.keyCode};
        },
        this);
    connect(&Preferences::shared(), &Preferences::shortcutChanged, m_trigger, &ModifierTap::shortcutChanged);

    if (!onboardingComplete()) {
        showOnboarding();
        return;
    }
    if (trusted()) {
        showReadyIfHidden();
        return;
    }
    m_model->load({}, Problem::needsAccessibility);
    present();
    waitForTrust();
}

void QuickConvertController::showForFinderSelection()
{
    // The selection is read by sending the file manager the copy shortcut: the panel must not hold the keyboard.
    if (m_keyMonitor && m_panel)
        m_panel->releaseKeyboardGrab();
    const bool ownFetch = !m_environment.fetchSelection;
    const FinderSelection::Result selection = ownFetch ? FinderSelection::fetch() : m_environment.fetchSelection();
    // What the fetch borrowed (the clipboard) goes back once the panel is on the screen.
    m_selectionBorrowed = ownFetch;
    if (!selection.permitted || selection.files.empty()) {
        m_model->load({}, selection.permitted ? Problem::noSelection : Problem::notAllowed);
        present();
    } else {
        show(selection.files);
    }
    // A panel already on the screen shows the new selection without a first frame of its own.
    if (m_panel && m_panel->hasShownFirstFrame())
        giveBackSelection();
}

void QuickConvertController::show(const Paths& urls)
{
    if (urls.empty()) {
        m_model->load({}, Problem::noSelection);
        present();
        return;
    }
    Paths files;
    for (const auto& url : urls) {
        Paths expanded = FileItem::expand(url);
        files.insert(files.end(), std::make_move_iterator(expanded.begin()), std::make_move_iterator(expanded.end()));
    }
    LatencyTrace::mark("show: files expanded");
    m_model->load(files);
    LatencyTrace::mark("show: model loaded");
    present();
}

void QuickConvertController::shrink(const Paths& urls)
{
    show(urls);
    if (m_model->problem())
        return;
    const auto& choices = m_model->choices();
    if (std::any_of(choices.begin(), choices.end(), [](const QuickChoice& c) { return c.isShrink(); }))
        m_model->convert(QuickChoice::shrink());
}

void QuickConvertController::showReadyIfHidden()
{
    if (isPanelVisible())
        return;
    if (!onboardingComplete()) {
        showOnboarding();
        return;
    }
    const bool granted = trusted();
    m_model->load({}, granted ? Problem::ready : Problem::needsAccessibility);
    present();
    if (!granted)
        return;
    QPointer<QuickConvertModel> model(m_model.get());
    QTimer::singleShot(readyCloseMs, this, [this, model, showID = m_model->showID()] {
        if (model && model->showID() == showID && model->problem() == Problem::ready && !model->hovering())
            close();
    });
}

void QuickConvertController::present()
{
    if (!m_panel)
        makePanel();
    LatencyTrace::mark("present: begins");
    place();
    LatencyTrace::mark("present: placed");
    m_closing = false;
    callOffHide(m_panel);
    m_panel->setWindowOpacity(0);
    m_panel->show();
    LatencyTrace::mark("present: shown");
    PanelSurface* surface = Platform::instance().panelSurface();
    // The panel opens under the pointer and takes no wheel. (Its window exists once shown.)
    if (!surface)
        Platform::instance().windowSystem().enterWithoutDeviceQuery(m_panel->windowHandle());
    if (surface) {
        // The overlay draws the panel and gives it the keyboard alone; a press elsewhere resigns it.
        QPointer<QuickConvertController> self(this);
        const bool pill = m_model->problem().has_value();
        // The output stands for the screen: the overlay covers it whole, panels and bars included.
        auto place = [pill](const QSize& content, const QPoint& pointer, const QSize& output) {
            const QRectF whole(QPointF(0, 0), QSizeF(output));
            const PanelPlacement::Screen screen{whole, whole};
            const QRectF frame = PanelPlacement::place(QSizeF(content), pill, QPointF(pointer), screen, QRectF()).frame;
            return QRect(QPoint(qRound(frame.x()), qRound(frame.y())), content);
        };
        surface->show(m_panel, place, [self] {
            if (self)
                self->windowDidResignKey();
        });
    } else {
        m_panel->raise();
    }
    fadeTo(1);
    installKeyMonitor();
    LatencyTrace::mark("present: monitors installed");
    if (!surface)
        m_panel->grabKeyboardOnceShown();
}

void QuickConvertController::makePanel()
{
    QPointer<QuickConvertController> self(this);
    m_panel = new QuickPanel(m_model.get(), [self] {
        if (self)
            self->close();
    });
    // On an overlay the panel is drawn by the overlay, never shown as a window of its own.
    if (Platform::instance().panelSurface())
        m_panel->setAttribute(Qt::WA_DontShowOnScreen);
    m_panel->setFirstFrameAction([self] {
        if (self)
            self->firstFrameShown();
    });
    m_fade = new PanelFade(m_panel, std::chrono::milliseconds(fadeMs), m_panel);
    m_fade->setFinishedAction([this] {
        if (m_closing)
            // Still closing until it has gone (a present meanwhile calls the hide off).
            hideAfterLastFrame(m_panel, [this] {
                m_closing = false;
                Platform::instance().windowSystem().settleFrames(m_panel);
            });
    });
}

void QuickConvertController::place()
{
    QuickConvertView* view = m_panel->view();
    const bool pill = m_model->problem().has_value();
    const QSizeF size = PanelPlacement::panelSize(QSizeF(view->sizeHint()), pill);
    // Wayland tells no client where the pointer is outside its windows: the overlay places the panel where the
    // pointer enters it (no pointer warp there); a panel without an overlay stands at the screen's centre.
    const bool wayland = Platform::instance().isWayland();
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const QPoint pointer = wayland && primaryScreen ? primaryScreen->geometry().center()
                                                    : Platform::instance().windowSystem().pointerPosition();
    std::vector<PanelPlacement::Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(placementScreen(screen));
    std::optional<PanelPlacement::Screen> primary;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        primary = placementScreen(screen);
    const auto screen = PanelPlacement::screenAt(QPointF(pointer), screens, primary);
    const auto placement = PanelPlacement::place(size, pill, QPointF(pointer), screen, QRectF(m_panel->geometry()));
    const QRectF& frame = placement.frame;
    if (coversScreen() && primaryScreen) {
        // No Wayland client places its windows, and GNOME puts a new one beside the others: the panel's window
        // is as big as the screen, transparent, and GNOME fits it into the area windows may use; the content
        // keeps its place relative to the window's centre.
        const QRect area = primaryScreen->geometry();
        const QSize size(static_cast<int>(std::ceil(frame.width())), static_cast<int>(std::ceil(frame.height())));
        m_panel->setContent(size, (frame.center() - QRectF(area).center()).toPoint());
        m_panel->setGeometry(area);
        return;
    }
    m_panel->setGeometry(QRect(qRound(frame.x()), qRound(frame.y()), static_cast<int>(std::ceil(frame.width())),
                               static_cast<int>(std::ceil(frame.height()))));
    if (placement.warpTo && !wayland)
        QCursor::setPos(placement.warpTo->toPoint());
}

bool QuickConvertController::coversScreen() const
{
    return Platform::instance().isWayland() && !Platform::instance().panelSurface();
}

void QuickConvertController::fadeTo(double opacity)
{
    m_fade->start(opacity);
}

void QuickConvertController::firstFrameShown()
{
    // The fade in began when the window was mapped, but its first step waits for the next tick: the first frame
    // takes the opacity the fade has reached by now, so that it is seen at once (with a compositor; without one
    // the window is opaque anyway).
    if (!m_closing)
        m_fade->frameShown();
    giveBackSelection();
}

void QuickConvertController::giveBackSelection()
{
    if (!m_selectionBorrowed)
        return;
    m_selectionBorrowed = false;
    // After the keyboard grab that follows the first frame: both are round trips to the server.
    QTimer::singleShot(0, this, [] { FinderSelection::finish(); });
}

void QuickConvertController::close()
{
    if (!isPanelVisible())
        return;
    removeKeyMonitor();
    m_closing = true;
    fadeTo(0);
}

void QuickConvertController::installKeyMonitor()
{
    if (m_keyMonitor)
        return;
    m_keyMonitor = true;
    m_panel->installEventFilter(this);
    QPointer<QuickConvertController> self(this);
    Platform::instance().pointerPresses().watch([self] {
        if (self)
            self->pointerPressed();
    });
}

void QuickConvertController::removeKeyMonitor()
{
    if (!m_keyMonitor)
        return;
    m_keyMonitor = false;
    m_panel->removeEventFilter(this);
    m_panel->releaseKeyboardGrab();
    Platform::instance().pointerPresses().stop();
}

bool QuickConvertController::eventFilter(QObject* watched, QEvent* event)
{
    // A panel window of its own on Wayland learns of a click elsewhere by losing the focus.
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate && coversScreen())
        windowDidResignKey();
    if (watched != m_panel || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    QPointer<QuickConvertController> self(this);
    return m_model->handleKey(*static_cast<QKeyEvent*>(event), [self] {
        if (self)
            self->close();
    });
}

void QuickConvertController::pointerPressed()
{
    if (!isPanelVisible())
        return;
    if (m_panel->covers(QCursor::pos())) {
        // A click on the panel makes it take the keyboard again.
        m_panel->grabKeyboard();
        return;
    }
    windowDidResignKey();
}

void QuickConvertController::windowDidResignKey()
{
    if (!isPanelVisible())
        return;
    if (!std::holds_alternative<QuickConvertModel::Working>(m_model->phase())) {
        close();
        return;
    }
    // A running conversion stays on screen; the keyboard goes to where the user clicked.
    m_panel->releaseKeyboardGrab();
}

void QuickConvertController::waitForTrust()
{
    if (m_trustPoller) {
        m_trustPoller->start();
        return;
    }
    m_trustPoller = new QTimer(this);
    m_trustPoller->setInterval(trustPollMs);
    connect(m_trustPoller, &QTimer::timeout, this, [this] {
        if (!trusted())
            return;
        m_trustPoller->stop();
        if (m_trigger)
            m_trigger->install();
        if (m_environment.onboardingVisible && m_environment.onboardingVisible())
            return;
        showReadyIfHidden();
        Platform::instance().sounds().play(SystemSound::glass);
    });
    m_trustPoller->start();
}

} // namespace morphlane
