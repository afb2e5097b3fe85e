#pragma once

#include "ClipboardAccess.h"

#include <vector>

struct zwlr_data_control_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace morphlane::wayland {

class WaylandConnection;

/// The seat's clipboard through the data-control protocol (`zwlr_data_control_manager_v1`): read whatever
/// window set it, and set it ourselves without a window or the keyboard focus. GUI thread only; reading waits
/// (at most a second per format) for the owner to write the data.
class DataControlClipboard final : public ClipboardAccess {
public:
    /// The clipboard of `connection`'s seat; `isValid()` is false when the compositor offers no data control.
    explicit DataControlClipboard(WaylandConnection& connection);
    ~DataControlClipboard() override;
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    bool isValid() const override { return m_control != nullptr; }
    std::uint64_t changeCount() const override { return m_changes; }
    /// The formats offered now; none when the clipboard is empty.
    std::vector<QString> formats() const;
    std::optional<QByteArray> read(const QString& format) override;
    Content snapshot() override;
    /// Returns once the compositor has taken it.
    void set(Content content) override;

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
