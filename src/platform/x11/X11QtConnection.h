#pragma once

#include <QPoint>

#include <optional>

struct xcb_connection_t;

namespace morphlane::x11 {

/// Qt's own connection to the X server (the one its windows and clipboard live on), for requests whose answer
/// must agree with what Qt sees; null when Qt does not run on xcb.
xcb_connection_t* qtConnection();

/// Whether the X resource `id` (a window) was made by Qt's connection, which is how Qt's clipboard owner is told
/// from any other without asking the server.
bool isQtResource(unsigned long id);

/// The pointer's position asked for ahead on Qt's connection: `ask` sends the request without waiting, `take`
/// gives its answer (waiting only if it has not come yet) once, in Qt's logical pixels, and nothing when none was
/// asked, the pointer is on another screen, or the screens are scaled (Qt then maps native pixels itself).
class PointerQuery {
public:
    ~PointerQuery();
    void ask();
    std::optional<QPoint> take();
    /// Drops an answer not taken.
    void forget();

private:
    std::optional<unsigned> m_sequence;
};

} // namespace morphlane::x11
