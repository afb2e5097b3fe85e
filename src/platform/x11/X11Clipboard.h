#pragma once

#include "ClipboardAccess.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

union _XEvent;

namespace morphlane::x11 {

class X11Connection;

/// The X server's CLIPBOARD selection through a private connection, read and set without a visible window or the
/// keyboard focus: a window of our own asks its owner for each format (pieces sent by INCR are put together) and,
/// once set, owns it and answers every client's request. On GNOME's Wayland session Mutter bridges the Wayland
/// clipboard and XWayland's CLIPBOARD both ways, whichever window has the focus, so this is the session's
/// clipboard there too. Changes of owner are seen through XFixes. GUI thread only.
class X11Clipboard final : public ClipboardAccess {
public:
    explicit X11Clipboard(X11Connection& connection);
    ~X11Clipboard() override;

    /// False without XFixes.
    bool isValid() const override { return m_window != 0 && m_xfixesEventBase >= 0; }
    std::uint64_t changeCount() const override { return m_changes; }
    std::optional<QByteArray> read(const QString& format) override;
    Content snapshot() override;
    void set(Content content) override;

private:
    void handle(_XEvent& event);
    // Asks the owner for `target` and waits (a second at most) for the whole answer.
    std::optional<QByteArray> convert(unsigned long target);
    void answer(const _XEvent& request);
    // Takes the answer property off our window: its data, or nothing (the owner gave nothing).
    void takeAnswer();
    void readAnswer();
    unsigned long serverTime();

    X11Connection& m_connection;
    unsigned long m_window = 0;
    int m_xfixesEventBase = -1;
    unsigned long m_clipboard = 0;
    unsigned long m_targets = 0;
    unsigned long m_timestamp = 0;
    unsigned long m_incr = 0;
    unsigned long m_property = 0;
    std::uint64_t m_changes = 0;

    // The content we offer while we own the clipboard.
    Content m_owned;
    bool m_owning = false;
    unsigned long m_ownedSince = 0;

    // The conversion under way.
    unsigned long m_pendingTarget = 0;
    bool m_incremental = false;
    bool m_answered = false;
    std::optional<QByteArray> m_answer;
    /// Told of each piece and of the end of the answer while `convert` waits.
    std::function<void()> m_progress;
    /// The largest property we write in one piece; larger data is refused.
    long m_maxBytes = 0;
};

} // namespace morphlane::x11
