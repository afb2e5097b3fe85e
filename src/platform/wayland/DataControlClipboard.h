#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct zwlr_data_control_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace morphlane::wayland {

class WaylandConnection;

/// The seat's clipboard through the data-control protocol (`zwlr_data_control_manager_v1`): read whatever
/// window set it, and set it ourselves without a window or the keyboard focus. GUI thread only; reading waits
/// (at most a second per format) for the owner to write the data.
class DataControlClipboard final : public QObject {
    Q_OBJECT

public:
    /// Every format of a clipboard's content with its data, in the owner's order.
    using Content = std::vector<std::pair<QString, QByteArray>>;

    /// The clipboard of `connection`'s seat; `isValid()` is false when the compositor offers no data control.
    explicit DataControlClipboard(WaylandConnection& connection);
    ~DataControlClipboard() override;
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    bool isValid() const { return m_control != nullptr; }
    /// Counts the changes of the clipboard seen so far (ours included).
    std::uint64_t changeCount() const { return m_changes; }
    /// The formats offered now; none when the clipboard is empty.
    std::vector<QString> formats() const;
    /// The data of one offered format; nothing when it is not offered or the owner does not answer in time.
    std::optional<QByteArray> read(const QString& format);
    /// Everything the clipboard holds now; empty when it is empty. A format whose owner does not answer is left
    /// out.
    Content snapshot();
    /// Offers `content` as the clipboard from now on (until another window sets it); an empty content empties
    /// the clipboard. Returns once the compositor has taken it.
    void set(Content content);

Q_SIGNALS:
    /// The clipboard changed (another window set it, or `set` did).
    void changed();

private:
    struct Offer {
        zwlr_data_control_offer_v1* proxy = nullptr;
        std::vector<QString> formats;
    };

    static void dataOffer(void* data, zwlr_data_control_v1* control, zwlr_data_control_offer_v1* offer);
    static void selection(void* data, zwlr_data_control_v1* control, zwlr_data_control_offer_v1* offer);
    static void finished(void* data, zwlr_data_control_v1* control);
    static void offerFormat(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType);
    static void send(void* data, zwlr_data_control_source_v1* source, const char* mimeType, std::int32_t fd);
    static void cancelled(void* data, zwlr_data_control_source_v1* source);
    void dropSource();
    void dropOffer(Offer& offer);

    WaylandConnection& m_connection;
    zwlr_data_control_v1* m_control = nullptr;
    /// The offer announced last, until the selection event makes it the current one.
    Offer m_pending;
    Offer m_current;
    /// Our own source while it is the clipboard, and what it offers.
    zwlr_data_control_source_v1* m_source = nullptr;
    Content m_sourceContent;
    std::uint64_t m_changes = 0;
};

} // namespace morphlane::wayland
