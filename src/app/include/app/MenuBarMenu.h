#pragma once

#include "app/Shortcut.h"

#include <QLocale>
#include <QWidget>

#include <functional>
#include <memory>

class QElapsedTimer;
class QMenu;

namespace morphlane {

class MenuBarPanel;
class VisualEffectBackground;

/// The tray panel: a dark frameless popup with the application's name and lifetime count, the shortcut (or a
/// warning when keyboard access is missing) and the rows that open the drop window and the settings, check for
/// updates, open the feedback page and quit. Escape or a click outside closes it; Ctrl+, and Ctrl+Q work while
/// it is open. What it shows is read each time it is shown. GUI thread only.
class MenuBarMenu final : public QWidget {
public:
    /// What the panel shows.
    struct State {
        bool trusted = false;
        /// The lifetime count of converted files.
        qint64 converted = 0;
        Shortcut shortcut;
        bool developmentBuild = false;
        QString version;
    };

    /// What the rows do. The row actions run after the panel has closed; `quit` runs at once.
    struct Actions {
        std::function<void()> openDropWindow;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> sendFeedback;
        std::function<void()> requestKeyboardAccess;
        std::function<void()> quit;
    };

    /// Width of the panel, in logical pixels.
    static constexpr int panelWidth = 270;

    MenuBarMenu(Actions actions, std::function<State()> readState, QWidget* parent = nullptr);
    ~MenuBarMenu() override;

    /// Reads the state again and shows the panel next to `icon` (the tray icon's rectangle in global
    /// coordinates; an empty rectangle stands for the pointer position).
    void popup(const QRect& icon);
    /// Sets what the panel shows and resizes it to fit.
    void setState(const State& state);
    const State& state() const { return m_state; }
    void setShortcut(const Shortcut& shortcut);

    /// Fills `menu` (the tray icon's own menu) with what the panel offers: the status line (the shortcut hint, or
    /// the keyboard-access warning that asks for it), then every row in order, the quit row after a separator.
    /// Each item acts as its row does.
    void fillIconMenu(QMenu& menu);
    /// Where the desktop does not say where the tray icon is and lets no window place itself (Wayland): the panel
    /// becomes a frameless window that the desktop places, closed when it loses the focus. Off by default.
    void setPlacedByDesktop(bool placed);
    bool placedByDesktop() const { return m_placedByDesktop; }

    /// Closes the panel, then runs `action` on a later turn of the event loop.
    void run(std::function<void()> action);
    /// Milliseconds since a mouse press outside the panel last closed it; -1 when the last close was not such a
    /// press (Escape, a row, the icon's own toggle) or there was none.
    qint64 msecsSinceClosedByPress() const;
    /// Where that press was, in global coordinates.
    QPoint closingPress() const { return m_closingPress; }

    /// The line under the name: "Version " and the version when nothing was converted yet, else the count in
    /// `locale`'s notation with grouping and " file converted" or " files converted".
    static QString subtitle(qint64 converted, const QString& version, const QLocale& locale = QLocale());
    /// "Select files in the file manager, " and "tap" for modifiers alone, "press" for a shortcut with a key.
    static QString shortcutHint(const Shortcut& shortcut);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitChildren();

    Actions m_actions;
    std::function<State()> m_readState;
    State m_state;
    VisualEffectBackground* m_backdrop;
    MenuBarPanel* m_panel;
    std::unique_ptr<QElapsedTimer> m_closedByPress;
    std::unique_ptr<QElapsedTimer> m_shownWithoutFocus; // valid from a showing until the panel has the focus
    QPoint m_closingPress;
    bool m_closingByKey = false;
    bool m_placedByDesktop = false;
};

} // namespace morphlane
