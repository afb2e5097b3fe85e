#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace morphlane {

/// The desktop's clipboard as this process may read and set it without a window of its own or the keyboard
/// focus (Wayland's data control, or XWayland's CLIPBOARD where the compositor bridges the two). GUI thread only;
/// reading waits (at most a second per format) for the owner to write the data.
class ClipboardAccess : public QObject {
    Q_OBJECT

public:
    /// Every format of a clipboard's content with its data, in the owner's order.
    using Content = std::vector<std::pair<QString, QByteArray>>;

    ~ClipboardAccess() override = default;

    /// Whether the clipboard can be read and set at all.
    virtual bool isValid() const = 0;
    /// Counts the changes of the clipboard seen so far (ours included).
    virtual std::uint64_t changeCount() const = 0;
    /// The data of one offered format; nothing when it is not offered or the owner does not answer in time.
    virtual std::optional<QByteArray> read(const QString& format) = 0;
    /// Everything the clipboard holds now; empty when it is empty. A format whose owner does not answer is left
    /// out.
    virtual Content snapshot() = 0;
    /// Offers `content` as the clipboard from now on (until another window sets it); an empty content empties
    /// the clipboard.
    virtual void set(Content content) = 0;

Q_SIGNALS:
    /// The clipboard changed (another window set it, or `set` did).
    void changed();
};

} // namespace morphlane
