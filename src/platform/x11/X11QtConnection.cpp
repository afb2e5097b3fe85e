#include "x11/X11QtConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace morphlane::x11 {

xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool isQtResource(unsigned long id)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || id == 0)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return setup && (id & ~static_cast<unsigned long>(setup->resource_id_mask)) == setup->resource_id_base;
}

PointerQuery::~PointerQuery()
{
    forget();
}

void PointerQuery::ask()
{
    forget();
    xcb_connection_t* connection = qtConnection();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!connection || !screen)
        return;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return;
    m_sequence = xcb_query_pointer(connection, root->root).sequence;
    xcb_flush(connection);
}

std::optional<QPoint> PointerQuery::take()
{
    if (!m_sequence)
        return std::nullopt;
    xcb_connection_t* connection = qtConnection();
    const xcb_query_pointer_cookie_t cookie{*m_sequence};
    m_sequence.reset();
    if (!connection)
        return std::nullopt;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, cookie, nullptr), &std::free);
    if (!reply || !reply->same_screen)
        return std::nullopt;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() != 1.0)
            return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

void PointerQuery::forget()
{
    if (!m_sequence)
        return;
    if (xcb_connection_t* connection = qtConnection())
        xcb_discard_reply(connection, *m_sequence);
    m_sequence.reset();
}

} // namespace morphlane::x11
