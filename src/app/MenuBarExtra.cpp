#include "app/MenuBarExtra.h"

#include "AppLogging.h"
#include "app/AppInfo.h"
#include "app/Feedback.h"
#include "app/MenuBarLabel.h"
#include "app/MenuBarMenu.h"
#include "app/Preferences.h"
#include "app/Updates.h"
#include "app/Usage.h"
#include "platform/AccessTrust.h"
#include "platform/Platform.h"
#include "platform/WindowSystem.h"
#include "quick/PrivacyPanes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace morphlane {

namespace {

// A click on the icon while the panel is open first closes the panel (a press outside it); the icon's own
// click that follows must not open it again. Closed any other way, or by a press elsewhere, the panel opens at
// the icon's next click.
constexpr qint64 reopenGuardMs = 250;
// How long a click's release is waited for before the panel opens anyway.
constexpr int releaseWaitMs = 1000;

// The tray icon: the mark drawn in the tray's colour. Outside a development build it is also named
// "morphlane-symbolic" (installed in the hicolor theme), so that a StatusNotifierItem host draws that symbolic
// icon in its own text colour; an XEmbed tray shows the drawing.
class TrayIconEngine final : public QIconEngine {
public:
    TrayIconEngine(QColor tint, bool developmentBuild)
        : m_tint(tint)
        , m_developmentBuild(developmentBuild)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const qreal ratio =
            std::max<qreal>(1, static_cast<qreal>(std::min(size.width(), size.height())) / MenuBarLabel::iconSide);
        QImage image = MenuBarLabel::image(m_tint, m_developmentBuild, ratio);
        image.setDevicePixelRatio(1);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap picture = pixmap((QSizeF(rect.size()) * dpr).toSize(), mode, state);
        painter->drawPixmap(rect, picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(MenuBarLabel::iconSide, MenuBarLabel::iconSide),
                QSize(2 * MenuBarLabel::iconSide, 2 * MenuBarLabel::iconSide)};
    }

    QString iconName() override { return m_developmentBuild ? QString() : QStringLiteral("morphlane-symbolic"); }

    QString key() const override { return QStringLiteral("morphlane-tray"); }
    QIconEngine* clone() const override { return new TrayIconEngine(m_tint, m_developmentBuild); }

private:
    QColor m_tint;
    bool m_developmentBuild;
};

MenuBarMenu::State currentState()
{
    MenuBarMenu::State state;
    state.trusted = Platform::instance().accessTrust().isTrusted();
    state.converted = Usage::shared().lifetime();
    state.shortcut = Preferences::shared().shortcut();
    state.developmentBuild = Updates::isDev();
    state.version = AppInfo::version();
    return state;
}

} // namespace

MenuBarExtra::MenuBarExtra(const AppRoutes& routes, QObject* parent)
    : QObject(parent)
    , m_routes(routes)
    , m_tray(new QSystemTrayIcon(this))
{
    MenuBarMenu::Actions actions;
    actions.openDropWindow = [this] { AppLogging::call(m_routes.openDropWindow, "open drop window"); };
    actions.openSettings = [this] { AppLogging::call(m_routes.openSettings, "open settings"); };
    actions.checkForUpdates = [] { Updates::shared().checkForUpdates(); };
    actions.sendFeedback = [] { Feedback::open(); };
    actions.requestKeyboardAccess = [] { PrivacyPanes::requestKeyboardAccess(); };
    actions.quit = [] { QCoreApplication::quit(); };
    m_menu = new MenuBarMenu(std::move(actions), currentState);
    connect(&Preferences::shared(), &Preferences::shortcutChanged, m_menu,
            [this](const Shortcut& shortcut) { m_menu->setShortcut(shortcut); });

    // A StatusNotifierItem tray (Wayland) does not say where the icon is, and windows cannot place themselves: the
    // desktop places the panel, and the icon's own menu holds every row as well.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        m_menu->setPlacedByDesktop(true);
        m_iconMenu = std::make_unique<QMenu>();
        connect(m_iconMenu.get(), &QMenu::aboutToShow, this, [this] {
            m_menu->setState(currentState());
            m_menu->fillIconMenu(*m_iconMenu);
        });
        m_menu->fillIconMenu(*m_iconMenu);
        m_tray->setContextMenu(m_iconMenu.get());
    }
    m_tray->setToolTip(QStringLiteral("Morphlane"));
    for (QTimer* look : {&m_lookSoon, &m_lookLater}) {
        look->setSingleShot(true);
        connect(look, &QTimer::timeout, this, &MenuBarExtra::updateIcon);
    }
    m_lookSoon.setInterval(1500);
    m_lookLater.setInterval(5000);
    updateIcon();
    QCoreApplication::instance()->installEventFilter(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (m_menu->isVisible()) {
            m_menu->hide();
            return;
        }
        const qint64 closed = m_menu->msecsSinceClosedByPress();
        const QRect icon = m_tray->geometry();
        const bool onIcon = icon.isEmpty() || icon.contains(m_menu->closingPress());
        if (closed >= 0 && closed < reopenGuardMs && onIcon)
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            // The tray reports the press. A popup shown while the button is still down takes the pointer before
            // the release, which a busy desktop then delivers outside it and which closes it: open at the release.
            m_openOnRelease = true;
            QTimer::singleShot(releaseWaitMs, this, [this] {
                if (std::exchange(m_openOnRelease, false))
                    openPanel();
            });
            return;
        }
        openPanel();
    });
}

MenuBarExtra::~MenuBarExtra()
{
    delete m_menu;
}

QMenu* MenuBarExtra::iconMenu() const
{
    return m_iconMenu.get();
}

bool MenuBarExtra::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarExtra::show()
{
    m_tray->show();
    lookAtTheTray();
}

void MenuBarExtra::lookAtTheTray()
{
    updateIcon();
    // The tray paints its panel around a newly docked icon late on a busy desktop: look at it again then. A new
    // look restarts both, so that moves in a row leave two looks pending, not two per move.
    m_lookSoon.start();
    m_lookLater.start();
}

void MenuBarExtra::iconWindowEvent(QWindow* window, QEvent::Type type)
{
    if (type == QEvent::Expose) {
        // Mapped where the tray docked it, or unmapped: a tray that restarts docks a new window, maybe in the same
        // place but on another panel.
        const bool exposed = window->isExposed();
        const bool docked = exposed && (!m_iconWindowExposed || m_iconWindow != window);
        m_iconWindow = window;
        m_iconWindowExposed = exposed;
        if (docked)
            lookAtTheTray();
        return;
    }
    // Moved or resized inside the tray (another icon docked before it): the panel may differ there.
    if (m_iconWindow == window && m_iconWindowExposed && m_tray->geometry() != m_lookedAt)
        lookAtTheTray();
}

void MenuBarExtra::openPanel()
{
    updateIcon();
    m_menu->popup(m_tray->geometry());
}

QIcon MenuBarExtra::icon() const
{
    return m_tray->icon();
}

std::optional<QRect> MenuBarExtra::iconGeometry() const
{
    const QRect geometry = m_tray->geometry();
    if (!m_tray->isVisible() || !geometry.isValid())
        return std::nullopt;
    return geometry;
}

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        updateIcon();
    // The XEmbed icon's own window (Qt's xcb backend docks the window of this name): docked late on a busy
    // desktop, docked again when the tray restarts, moved when the tray lays out its icons.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) && watched->isWindowType() &&
        watched->objectName() == QLatin1String("QSystemTrayIconSysWindow"))
        iconWindowEvent(static_cast<QWindow*>(watched), type);
    // Opened once the release has reached the icon: the click is over before the panel takes the pointer.
    if (m_openOnRelease && event->type() == QEvent::MouseButtonRelease) {
        m_openOnRelease = false;
        QTimer::singleShot(0, this, &MenuBarExtra::openPanel);
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarExtra::updateIcon()
{
    // The tray's geometry is in logical pixels; the screen's pixels are read in device pixels.
    QRect icon = m_tray->isVisible() ? m_tray->geometry() : QRect();
    m_lookedAt = icon;
    if (const QScreen* screen = QGuiApplication::screenAt(icon.center()); screen && !icon.isEmpty()) {
        const qreal ratio = screen->devicePixelRatio();
        icon = QRectF(QPointF(icon.topLeft()) * ratio, QSizeF(icon.size()) * ratio).toAlignedRect();
    }
    const QColor tint =
        MenuBarLabel::tintFor(Platform::instance().windowSystem().trayColors(icon), MenuBarLabel::panelTextColor());
    // Set only when the colour changed: each new icon repaints the docked window.
    if (tint == m_tint)
        return;
    m_tint = tint;
    m_tray->setIcon(QIcon(new TrayIconEngine(tint, Updates::isDev())));
}

} // namespace morphlane
