#include "wayland/DataControlClipboard.h"

#include "wayland/WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace morphlane::wayland {

namespace {

using Clock = std::chrono::steady_clock;

/// The owner of a format has this long to write its data, and a reader this long to take ours.
constexpr std::chrono::milliseconds transferTime{1000};

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Everything written to `fd` until its writer closes it; nothing when the writer takes longer than
/// `transferTime` in all.
std::optional<QByteArray> readAll(int fd)
{
    QByteArray data;
    const auto deadline = Clock::now() + transferTime;
    char buffer[65536];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(buffer, n);
    }
}

/// Writes `data` to `fd` (non-blocking), giving a slow reader `transferTime`; then closes it.
void writeAll(int fd, const QByteArray& data)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto deadline = Clock::now() + transferTime;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<std::size_t>(data.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, millisecondsLeft(deadline)) <= 0)
            break;
    }
    ::close(fd);
}

} // namespace

DataControlClipboard::DataControlClipboard(WaylandConnection& connection)
    : m_connection(connection)
{
    if (!connection.dataControlManager() || !connection.seat())
        return;
    static const zwlr_data_control_v1_listener listener = {
        .data_offer = &DataControlClipboard::dataOffer,
        .selection = &DataControlClipboard::selection,
        .finished = &DataControlClipboard::finished,
    };
    m_control = zwlr_data_control_manager_v1_get_data_control(connection.dataControlManager(), connection.seat());
    zwlr_data_control_v1_add_listener(m_control, &listener, this);
    // The clipboard's content as it is now arrives at once.
    if (!m_connection.roundtrip())
        m_control = nullptr;
}

DataControlClipboard::~DataControlClipboard()
{
    if (!m_connection.isAlive())
        return;
    dropSource();
    dropOffer(m_pending);
    dropOffer(m_current);
    if (m_control)
        zwlr_data_control_v1_destroy(m_control);
    m_connection.flush();
}

void DataControlClipboard::dropOffer(Offer& offer)
{
    if (offer.proxy)
        zwlr_data_control_offer_v1_destroy(offer.proxy);
    offer = Offer{};
}

void DataControlClipboard::dropSource()
{
    if (m_source)
        zwlr_data_control_source_v1_destroy(m_source);
    m_source = nullptr;
    m_sourceContent.clear();
}

void DataControlClipboard::dataOffer(void* data, zwlr_data_control_v1*, zwlr_data_control_offer_v1* offer)
{
    static const zwlr_data_control_offer_v1_listener listener = {
        .offer = &DataControlClipboard::offerFormat,
    };
    auto* self = static_cast<DataControlClipboard*>(data);
    self->dropOffer(self->m_pending);
    self->m_pending.proxy = offer;
    zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
}

void DataControlClipboard::offerFormat(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    if (offer == self->m_pending.proxy)
        self->m_pending.formats.push_back(QString::fromUtf8(mimeType));
}

void DataControlClipboard::selection(void* data, zwlr_data_control_v1*, zwlr_data_control_offer_v1* offer)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    self->dropOffer(self->m_current);
    if (offer && offer == self->m_pending.proxy) {
        self->m_current = std::move(self->m_pending);
        self->m_pending = Offer{};
    } else if (offer) {
        // An offer we were not told about cannot be read; it still is the clipboard.
        zwlr_data_control_offer_v1_destroy(offer);
    }
    ++self->m_changes;
    Q_EMIT self->changed();
}

void DataControlClipboard::finished(void* data, zwlr_data_control_v1*)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    self->dropOffer(self->m_pending);
    self->dropOffer(self->m_current);
    zwlr_data_control_v1_destroy(self->m_control);
    self->m_control = nullptr;
}

void DataControlClipboard::send(void* data, zwlr_data_control_source_v1*, const char* mimeType, std::int32_t fd)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    const QString format = QString::fromUtf8(mimeType);
    for (const auto& [offered, bytes] : self->m_sourceContent) {
        if (offered == format) {
            writeAll(fd, bytes);
            return;
        }
    }
    ::close(fd);
}

void DataControlClipboard::cancelled(void* data, zwlr_data_control_source_v1* source)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    if (source == self->m_source)
        self->dropSource();
    else
        zwlr_data_control_source_v1_destroy(source);
}

std::vector<QString> DataControlClipboard::formats() const
{
    if (m_source) {
        std::vector<QString> formats;
        for (const auto& entry : m_sourceContent)
            formats.push_back(entry.first);
        return formats;
    }
    return m_current.formats;
}

std::optional<QByteArray> DataControlClipboard::read(const QString& format)
{
    // Our own content is not asked of ourselves: we would wait for an answer only we can give.
    if (m_source) {
        for (const auto& [offered, bytes] : m_sourceContent)
            if (offered == format)
                return bytes;
        return std::nullopt;
    }
    if (!m_current.proxy || !m_connection.isAlive())
        return std::nullopt;
    bool offered = false;
    for (const QString& candidate : m_current.formats)
        offered = offered || candidate == format;
    if (!offered)
        return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    zwlr_data_control_offer_v1_receive(m_current.proxy, format.toUtf8().constData(), fds[1]);
    m_connection.flush();
    ::close(fds[1]);
    std::optional<QByteArray> data = readAll(fds[0]);
    ::close(fds[0]);
    return data;
}

DataControlClipboard::Content DataControlClipboard::snapshot()
{
    Content content;
    for (const QString& format : formats())
        if (std::optional<QByteArray> data = read(format))
            content.emplace_back(format, std::move(*data));
    return content;
}

void DataControlClipboard::set(Content content)
{
    if (!m_control || !m_connection.isAlive())
        return;
    dropSource();
    if (content.empty()) {
        zwlr_data_control_v1_set_selection(m_control, nullptr);
        m_connection.roundtrip();
        return;
    }
    static const zwlr_data_control_source_v1_listener listener = {
        .send = &DataControlClipboard::send,
        .cancelled = &DataControlClipboard::cancelled,
    };
    m_source = zwlr_data_control_manager_v1_create_data_source(m_connection.dataControlManager());
    zwlr_data_control_source_v1_add_listener(m_source, &listener, this);
    for (const auto& entry : content)
        zwlr_data_control_source_v1_offer(m_source, entry.first.toUtf8().constData());
    m_sourceContent = std::move(content);
    zwlr_data_control_v1_set_selection(m_control, m_source);
    // The selection event for our own source comes back before this returns, so a change counted later is
    // someone else's.
    m_connection.roundtrip();
}

} // namespace morphlane::wayland
