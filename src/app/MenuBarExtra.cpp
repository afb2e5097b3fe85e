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
#include "quick/PrivacyPanes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace morphlane {

namespace {

// A click on the icon while the panel is open first closes the panel (a press outside it); the icon's own
// click that follows must not open it again. Closed any other way, or by a press elsewhere, the panel opens at
// the icon's next click.
constexpr qint64 reopenGuardMs = 250;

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
}

void MenuBarExtra::openPanel()
{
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
    return QObject::eventFilter(watched, event);
}

void MenuBarExtra::updateIcon()
{
    const QColor tint = MenuBarLabel::panelTextColor();
    const bool dev = Updates::isDev();
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(MenuBarLabel::image(tint, dev, dpr)));
    m_tray->setIcon(icon);
}

} // namespace morphlane
