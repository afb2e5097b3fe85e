#include "app/MenuBarMenu.h"

#include "MenuBarPanel.h"
#include "MenuBarPlacement.h"
#include "ui/VisualEffectBackground.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace morphlane {

namespace {

QColor grey(qreal white)
{
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white));
}

} // namespace

MenuBarMenu::MenuBarMenu(Actions actions, std::function<State()> readState, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_actions(std::move(actions))
    , m_readState(std::move(readState))
    , m_backdrop(new VisualEffectBackground(Material::hudWindow, this))
    , m_panel(new MenuBarPanel(m_backdrop))
    , m_closedByPress(std::make_unique<QElapsedTimer>())
    , m_shownWithoutFocus(std::make_unique<QElapsedTimer>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    VisualEffectBackground::makeTranslucent(this);
    setFocusPolicy(Qt::StrongFocus);
    setState(m_readState ? m_readState() : State{});
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused && focused == windowHandle())
            m_shownWithoutFocus->invalidate();
    });
}

MenuBarMenu::~MenuBarMenu() = default;

QString MenuBarMenu::subtitle(qint64 converted, const QString& version, const QLocale& locale)
{
    if (converted == 0)
        return QStringLiteral("Version ") + version;
    return locale.toString(converted) + QStringLiteral(" file") + (converted == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" converted");
}

QString MenuBarMenu::shortcutHint(const Shortcut& shortcut)
{
    return QStringLiteral("Select files in the file manager, ") +
           (shortcut.keyCode ? QStringLiteral("press") : QStringLiteral("tap"));
}

void MenuBarMenu::setState(const State& state)
{
    m_state = state;
    auto through = [this](const std::function<void()>& action) { return [this, action] { run(action); }; };
    std::vector<MenuBarPanel::Row> rows;
    rows.push_back({QStringLiteral("Convert files…"), "arrow.triangle.2.circlepath",
                    QColor::fromRgbF(0.22f, 0.52f, 1.0f), QString(), through(m_actions.openDropWindow)});
    rows.push_back({QStringLiteral("Settings"), "gearshape.fill", grey(0.5), QStringLiteral("Ctrl+,"),
                    through(m_actions.openSettings)});
    if (!state.developmentBuild)
        rows.push_back({QStringLiteral("Check for Updates"), "arrow.down.circle.fill",
                        QColor::fromRgbF(0.16f, 0.78f, 0.44f), QString(), through(m_actions.checkForUpdates)});
    rows.push_back({QStringLiteral("Send Feedback"), "bubble.left.fill", QColor::fromRgbF(0.62f, 0.38f, 1.0f),
                    QString(), through(m_actions.sendFeedback)});
    // Quitting does not wait for the panel to close.
    rows.push_back({QStringLiteral("Quit Morphlane"), "power", grey(0.35), QStringLiteral("Ctrl+Q"), [this] {
                        if (m_actions.quit)
                            m_actions.quit();
                    }});
    m_panel->setContent(state, std::move(rows), through(m_actions.requestKeyboardAccess));
    resize(panelWidth, static_cast<int>(std::ceil(m_panel->layout().height)));
    fitChildren();
}

void MenuBarMenu::setShortcut(const Shortcut& shortcut)
{
    State state = m_state;
    state.shortcut = shortcut;
    setState(state);
}

void MenuBarMenu::fillIconMenu(QMenu& menu)
{
    menu.clear();
    if (m_state.trusted) {
        menu.addAction(shortcutHint(m_state.shortcut) + QLatin1Char(' ') + m_state.shortcut.text())->setEnabled(false);
    } else {
        QAction* warning = menu.addAction(QStringLiteral("The shortcut needs keyboard access: Fix"));
        QObject::connect(warning, &QAction::triggered, this, [this] { run(m_actions.requestKeyboardAccess); });
    }
    menu.addSeparator();
    const std::vector<MenuBarPanel::Row>& rows = m_panel->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + 1 == rows.size())
            menu.addSeparator();
        QAction* item = menu.addAction(rows[i].title);
        if (!rows[i].key.isEmpty())
            item->setShortcut(QKeySequence(rows[i].key));
        // The row's own action: it closes the panel (shown or not) and acts on the next turn.
        QObject::connect(item, &QAction::triggered, this, [this, i] {
            if (i < m_panel->rows().size() && m_panel->rows()[i].action)
                m_panel->rows()[i].action();
        });
    }
}

void MenuBarMenu::setPlacedByDesktop(bool placed)
{
    m_placedByDesktop = placed;
    const bool visible = isVisible();
    setWindowFlags(placed ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          : Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    if (visible)
        show();
}

void MenuBarMenu::changeEvent(QEvent* event)
{
    // A window the desktop placed closes like a popup: when another window takes the focus.
    if (m_placedByDesktop && event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
    QWidget::changeEvent(event);
}

void MenuBarMenu::popup(const QRect& icon)
{
    if (m_readState)
        setState(m_readState());
    if (m_placedByDesktop && (!icon.isValid() || icon.isEmpty())) {
        // No icon position to go by, and the desktop decides where windows go.
        show();
        raise();
        activateWindow();
        setFocus(Qt::PopupFocusReason);
        return;
    }
    const QRect anchor = icon.isValid() && !icon.isEmpty() ? icon : QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(placeMenuPanel(size(), anchor, screen->availableGeometry()));
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void MenuBarMenu::run(std::function<void()> action)
{
    hide();
    if (action)
        QTimer::singleShot(0, this, std::move(action));
}

qint64 MenuBarMenu::msecsSinceClosedByPress() const
{
    return m_closedByPress->isValid() ? m_closedByPress->elapsed() : -1;
}

void MenuBarMenu::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        m_closingByKey = true;
        hide();
        m_closingByKey = false;
        return;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Comma) {
        run(m_actions.openSettings);
        return;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Q) {
        if (m_actions.quit)
            m_actions.quit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarMenu::showEvent(QShowEvent* event)
{
    m_shownWithoutFocus->start();
    QWidget::showEvent(event);
}

void MenuBarMenu::closeEvent(QCloseEvent* event)
{
    // Qt closes every popup when the application loses the focus. The focus a window of ours held just before
    // (the ready message, or this panel closed a moment ago) is reported lost only after a short wait, which on
    // a busy desktop can end after this panel was shown but before its own focus arrived: such a close is stale
    // and declined. A press outside the panel (a button down) still closes it, and so does a loss of the focus
    // once the panel has had it.
    constexpr qint64 staleWindow = 1000;
    if (!m_placedByDesktop && m_shownWithoutFocus->isValid() && m_shownWithoutFocus->elapsed() < staleWindow &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MenuBarMenu::hideEvent(QHideEvent* event)
{
    // A popup closed while a button is down was closed by a press outside it. Escape is never a press, whatever
    // button state Qt still holds from the click that opened the panel on a busy desktop.
    if (!m_closingByKey && QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_closedByPress->start();
        m_closingPress = QCursor::pos();
    } else {
        m_closedByPress->invalidate();
    }
    QWidget::hideEvent(event);
}

void MenuBarMenu::resizeEvent(QResizeEvent* event)
{
    fitChildren();
    QWidget::resizeEvent(event);
}

void MenuBarMenu::fitChildren()
{
    m_backdrop->setGeometry(rect());
    m_panel->setGeometry(m_backdrop->rect());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), MenuBarPanel::cornerRadius, MenuBarPanel::cornerRadius);
    m_backdrop->setShape(shape);
}

} // namespace morphlane
