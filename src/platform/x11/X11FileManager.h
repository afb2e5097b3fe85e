#pragma once

#include "platform/FileManager.h"

#include <QMimeData>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QTimer;

namespace morphlane::x11 {

class X11Connection;
class X11ActiveApplication;
class X11GlobalInput;
class X11WindowSystem;

/// The file manager on X11. The selection is read the way a user would copy it: the frontmost file manager
/// gets the copy shortcut through XTest (after the hot key's key is released, held modifiers released
/// first) and then a `_NET_WM_PING`; a change of the clipboard's owner (XFixes selection events) means it
/// copied, and the copied `text/uri-list` is asked for at once (one answer from the file manager; an owner
/// that refuses it is read through Qt's clipboard, `text/uri-list` or `x-special/gnome-copied-files`), and
/// the clipboard gets back everything it held before once the caller has shown what it read (`finishFetch`),
/// by itself shortly after, or before the next fetch, each time only once Qt has noticed the file manager's copy;
/// no change shortly after the ping's answer means nothing is selected. Results are shown with
/// `org.freedesktop.FileManager1.ShowItems` and selected only where that call reuses the window.
class X11FileManager final : public FileManager {
public:
    /// How long the file manager has to take the clipboard after the copy shortcut when it does not answer
    /// the ping sent after it.
    static constexpr std::chrono::milliseconds defaultAnswerTime{1500};
    /// How long the file manager has to take the clipboard after it answered the ping sent behind the copy
    /// shortcut (see docs/linux.md for the measurements behind it).
    static constexpr std::chrono::milliseconds afterPingTime{50};
    /// How long a held hot key is waited for before its keyboard grab is ended.
    static constexpr std::chrono::milliseconds hotKeyReleaseTime{1000};
    /// How long the clipboard waits for `finishFetch` before it is put back by itself.
    static constexpr std::chrono::milliseconds restoreTime{250};

    X11FileManager(X11Connection& connection, X11ActiveApplication& activeApplication, X11GlobalInput& input,
                   X11WindowSystem& windowSystem);
    ~X11FileManager() override;

    Selection fetchSelection() override;
    void finishFetch() override;
    bool showItems(const std::vector<std::filesystem::path>& items) override;
    bool selectItems(const std::vector<std::filesystem::path>& items) override;

    /// Whether the server offers XTest (without it the selection cannot be read).
    bool hasXTest() const { return m_xtest; }
    void setAnswerTime(std::chrono::milliseconds time) { m_answerTime = time; }

private:
    void releaseHeldModifiers();
    void sendCopyShortcut();
    // Sends _NET_WM_PING to `window`; its answer comes once the file manager has read the keys sent before.
    void ping(unsigned long window);
    void watchPingAnswers(bool watch);
    void waitForHotKeyRelease();
    void clipboardOwnerChanged();
    // Asks the clipboard's owner for its `text/uri-list`; the answer comes to `m_onListAnswer`.
    void requestUriList();
    // The answer to requestUriList(): the list, or nothing when the owner refused or sent it in pieces.
    std::optional<std::string> readUriListAnswer(unsigned long property);
    /// What putting the clipboard back does while Qt has not yet noticed the file manager's copy: wait for that,
    /// put it back as soon as Qt has, or put it back regardless (when the application ends).
    enum class QtNotice { wait, postpone, ignore };
    // Gives the clipboard back what it held before the last fetch, when that is still due.
    void restoreClipboard(QtNotice notice);

    X11Connection& m_connection;
    X11ActiveApplication& m_activeApplication;
    X11GlobalInput& m_input;
    X11WindowSystem& m_windowSystem;
    bool m_xtest = false;
    int m_xfixesEventBase = -1;
    unsigned long m_clipboardAtom = 0;
    /// Counts the owner changes of the clipboard seen so far.
    unsigned long m_ownerChanges = 0;
    std::function<void()> m_onOwnerChange;
    unsigned long m_protocolsAtom = 0;
    unsigned long m_pingAtom = 0;
    long m_pingStamp = 0;
    std::function<void()> m_onPingAnswer;
    /// The window that receives the clipboard's contents, made on first use.
    unsigned long m_requestor = 0;
    unsigned long m_uriListAtom = 0;
    unsigned long m_answerProperty = 0;
    std::function<void(std::optional<std::string>)> m_onListAnswer;
    /// WM_CLASS of the file manager the last selection was read from.
    std::pair<std::string, std::string> m_selectionClass;
    bool m_fetching = false;
    /// The clipboard's contents before the last fetch (none when it was empty), while putting them back is due.
    bool m_restoreDue = false;
    std::unique_ptr<QMimeData> m_held;
    /// What was last put back, while Qt holds it as the clipboard's contents.
    QPointer<QMimeData> m_givenBack;
    /// The clipboard's owner as last reported, and when the file manager's copy was read; another owner
    /// reported while the clipboard is due back means someone copied since.
    unsigned long m_clipboardOwner = 0;
    unsigned long m_ownerAtFetch = 0;
    bool m_copiedSince = false;
    /// The clipboard was put back and the change of owner it made is not reported yet.
    bool m_restoreUnseen = false;
    std::unique_ptr<QTimer> m_restoreTimer;
    /// Qt's notices of clipboard changes so far, and their number when the last fetch began; putting the clipboard
    /// back waits for one more, and happens once it comes when that was asked for.
    unsigned long m_qtNotices = 0;
    unsigned long m_qtNoticesAtFetch = 0;
    bool m_restoreOnNotice = false;
    std::chrono::milliseconds m_answerTime = defaultAnswerTime;
};

} // namespace morphlane::x11
