#include "wayland/LayerShellPanel.h"

#include "platform/Keyboard.h"
#include "wayland/WaylandConnection.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

namespace morphlane::wayland {

namespace {

constexpr std::uint32_t allEdges = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
constexpr int frameMs = 16;

/// The Qt modifiers of the keyboard state.
Qt::KeyboardModifiers modifiersOf(xkb_state* state)
{
    Qt::KeyboardModifiers modifiers;
    const auto active = [state](const char* name) {
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT))
        modifiers |= Qt::ShiftModifier;
    if (active(XKB_MOD_NAME_CTRL))
        modifiers |= Qt::ControlModifier;
    if (active(XKB_MOD_NAME_ALT))
        modifiers |= Qt::AltModifier;
    if (active(XKB_MOD_NAME_LOGO))
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

/// The Qt key of a key symbol: through the application's keyboard table, with Shift+Tab as Qt's Backtab.
int qtKeyOf(xkb_keysym_t keysym)
{
    if (keysym == XKB_KEY_ISO_Left_Tab)
        return Qt::Key_Backtab;
    if (keysym == XKB_KEY_KP_Enter)
        return Qt::Key_Enter;
    if (const auto code = Keyboard::keyCodeFromKeysym(keysym))
        if (const auto key = Keyboard::qtKeyFromKeyCode(*code))
            return *key;
    return 0;
}

} // namespace

/// The protocol's callbacks, which reach the panel's private members.
struct LayerShellPanelListeners {
    static void configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height)
    {
        static_cast<LayerShellPanel*>(data)->configure(serial, width, height);
    }
    static void closed(void* data, zwlr_layer_surface_v1*)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        if (self->m_content)
            self->m_content->hide();
        self->hide();
    }
    static void surfaceEnter(void* data, wl_surface*, wl_output* output)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        self->m_outputs.push_back(output);
        self->outputsChanged();
    }
    static void surfaceLeave(void* data, wl_surface*, wl_output* output)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        std::erase(self->m_outputs, output);
        self->outputsChanged();
    }
    static void release(void* data, wl_buffer* buffer)
    {
        for (auto& entry : static_cast<LayerShellPanel*>(data)->m_buffers)
            if (entry.buffer == buffer)
                entry.busy = false;
    }

    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
    {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            static_cast<LayerShellPanel*>(data)->keymap(fd, size);
        ::close(fd);
    }
    static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
    {
        static_cast<LayerShellPanel*>(data)->key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        if (self->m_state)
            xkb_state_update_mask(self->m_state, depressed, latched, locked, 0, 0, group);
    }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    static void pointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        if (!surface || surface != self->m_surface)
            return;
        // The pointer keeps whatever picture it had until the surface it enters sets one.
        self->m_enterSerial = serial;
        self->m_cursor.show(self->m_pointer, serial, self->m_scale);
        const QPoint at(wl_fixed_to_int(x), wl_fixed_to_int(y));
        // The first entry places the content; later moves do not carry it along.
        if (!self->m_pointerAt)
            self->m_pointerAt = at;
        self->m_inside = true;
        self->pointerMoved(at);
    }
    static void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        if (surface && surface == self->m_surface)
            self->pointerLeft();
    }
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto* self = static_cast<LayerShellPanel*>(data);
        if (self->m_inside)
            self->pointerMoved(QPoint(wl_fixed_to_int(x), wl_fixed_to_int(y)));
    }
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state)
    {
        const Qt::MouseButton qtButton = button == BTN_LEFT     ? Qt::LeftButton
                                         : button == BTN_RIGHT  ? Qt::RightButton
                                         : button == BTN_MIDDLE ? Qt::MiddleButton
                                                                : Qt::NoButton;
        auto* self = static_cast<LayerShellPanel*>(data);
        if (qtButton != Qt::NoButton && self->m_inside)
            self->button(qtButton, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static void axisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
};

namespace {

const zwlr_layer_surface_v1_listener layerListener = {
    .configure = &LayerShellPanelListeners::configure,
    .closed = &LayerShellPanelListeners::closed,
};
const wl_buffer_listener bufferListener = {.release = &LayerShellPanelListeners::release};
const wl_surface_listener surfaceListener = {
    .enter = &LayerShellPanelListeners::surfaceEnter,
    .leave = &LayerShellPanelListeners::surfaceLeave,
};
const wl_keyboard_listener keyboardListener = {
    .keymap = &LayerShellPanelListeners::keymap,
    .enter = &LayerShellPanelListeners::enter,
    .leave = &LayerShellPanelListeners::leave,
    .key = &LayerShellPanelListeners::key,
    .modifiers = &LayerShellPanelListeners::modifiers,
    .repeat_info = &LayerShellPanelListeners::repeatInfo,
};
const wl_pointer_listener pointerListener = {
    .enter = &LayerShellPanelListeners::pointerEnter,
    .leave = &LayerShellPanelListeners::pointerLeave,
    .motion = &LayerShellPanelListeners::motion,
    .button = &LayerShellPanelListeners::button,
    .axis = &LayerShellPanelListeners::axis,
    .frame = &LayerShellPanelListeners::frame,
    .axis_source = &LayerShellPanelListeners::axisSource,
    .axis_stop = &LayerShellPanelListeners::axisStop,
    .axis_discrete = &LayerShellPanelListeners::axisDiscrete,
    .axis_value120 = &LayerShellPanelListeners::axisValue120,
};

} // namespace

LayerShellPanel::LayerShellPanel(WaylandConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_frames(new QTimer(this))
    , m_cursor(connection)
    , m_xkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
{
    m_frames->setInterval(frameMs);
    connect(m_frames, &QTimer::timeout, this, &LayerShellPanel::draw);
    // A new scale of an output the overlay stands on: drawn again at it.
    connect(&m_connection, &WaylandConnection::outputScaleChanged, this, &LayerShellPanel::outputsChanged);
}

LayerShellPanel::~LayerShellPanel()
{
    hide();
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_xkb);
}

bool LayerShellPanel::isUsable() const
{
    return m_connection.layerShell() && m_connection.compositor() && m_connection.shm() && m_connection.seat() && m_xkb;
}

void LayerShellPanel::show(QWidget* content, Placer place, std::function<void()> pressedOutside)
{
    if (m_content && m_content != content)
        m_content->removeEventFilter(this);
    m_content = content;
    m_place = std::move(place);
    m_pressedOutside = std::move(pressedOutside);
    content->installEventFilter(this);
    if (m_layer || !isUsable() || !m_connection.isAlive())
        return;
    const std::uint32_t capabilities = m_connection.seatCapabilities();
    if (!m_keyboard && (capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
        m_keyboard = wl_seat_get_keyboard(m_connection.seat());
        wl_keyboard_add_listener(m_keyboard, &keyboardListener, this);
    }
    if (!m_pointer && (capabilities & WL_SEAT_CAPABILITY_POINTER)) {
        m_pointer = wl_seat_get_pointer(m_connection.seat());
        wl_pointer_add_listener(m_pointer, &pointerListener, this);
    }
    m_pointerAt.reset();
    m_inside = false;
    m_hovered = nullptr;
    m_pressTarget = nullptr;
    m_buttons = Qt::NoButton;
    m_drawn = {};
    m_shown = nullptr;
    m_configured = false;
    m_outputs.clear();
    // Until the surface stands on an output, it is drawn sharp for the finest one.
    m_scale = m_connection.largestOutputScale();
    m_surface = wl_compositor_create_surface(m_connection.compositor());
    wl_surface_add_listener(m_surface, &surfaceListener, this);
    // No output named: the compositor puts the overlay where the user works now.
    m_layer = zwlr_layer_shell_v1_get_layer_surface(m_connection.layerShell(), m_surface, nullptr,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "morphlane");
    zwlr_layer_surface_v1_add_listener(m_layer, &layerListener, this);
    zwlr_layer_surface_v1_set_anchor(m_layer, allEdges);
    zwlr_layer_surface_v1_set_size(m_layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, 1);
    wl_surface_commit(m_surface);
    m_connection.flush();
    m_frames->start();
}

void LayerShellPanel::hide()
{
    m_frames->stop();
    // The pointer leaves with the overlay.
    if (m_hovered && m_content)
        hoverTo(nullptr, m_lastPointer);
    m_hovered = nullptr;
    m_inside = false;
    if (m_layer && m_connection.isAlive()) {
        zwlr_layer_surface_v1_destroy(m_layer);
        wl_surface_destroy(m_surface);
        m_connection.flush();
    }
    m_layer = nullptr;
    m_surface = nullptr;
    m_configured = false;
    m_outputs.clear();
    dropBuffers();
}

bool LayerShellPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Hide)
        hide();
    return QObject::eventFilter(watched, event);
}

QPoint LayerShellPanel::centre() const
{
    if (m_pointerAt)
        return *m_pointerAt;
    return QPoint(m_size.width() / 2, m_size.height() / 2);
}

void LayerShellPanel::configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    if (!m_layer)
        return;
    zwlr_layer_surface_v1_ack_configure(m_layer, serial);
    m_size = QSize(static_cast<int>(width), static_cast<int>(height));
    if (!makeBuffers())
        return;
    m_configured = true;
    draw();
}

void LayerShellPanel::outputsChanged()
{
    int scale = 1;
    for (const wl_output* output : m_outputs)
        scale = std::max(scale, m_connection.outputScale(output));
    if (m_outputs.empty() || scale == m_scale)
        return;
    m_scale = scale;
    if (m_configured && makeBuffers())
        draw();
    if (m_inside)
        m_cursor.show(m_pointer, m_enterSerial, m_scale);
}

bool LayerShellPanel::makeBuffers()
{
    const int width = m_size.width() * m_scale;
    const int height = m_size.height() * m_scale;
    if (m_buffers[0].buffer && m_buffers[0].image.size() == QSize(width, height))
        return true;
    dropBuffers();
    if (width <= 0 || height <= 0)
        return false;
    const int stride = width * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("morphlane-panel", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, static_cast<off_t>(2 * bytes)) != 0) {
        ::close(fd);
        return false;
    }
    void* pixels = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(m_connection.shm(), fd, static_cast<std::int32_t>(2 * bytes));
    for (int i = 0; i < 2; ++i) {
        Buffer& entry = m_buffers[i];
        entry.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * bytes), width, height, stride,
                                                 WL_SHM_FORMAT_ARGB8888);
        wl_buffer_add_listener(entry.buffer, &bufferListener, this);
        entry.pixels = static_cast<char*>(pixels) + i * bytes;
        entry.bytes = bytes;
        // ARGB8888 in the machine's byte order is Qt's premultiplied ARGB32.
        entry.image =
            QImage(static_cast<uchar*>(entry.pixels), width, height, stride, QImage::Format_ARGB32_Premultiplied);
        entry.image.setDevicePixelRatio(m_scale);
        entry.image.fill(Qt::transparent);
        entry.busy = false;
        entry.drawn = {};
    }
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return true;
}

void LayerShellPanel::dropBuffers()
{
    void* mapping = m_buffers[0].pixels;
    const std::size_t bytes = m_buffers[0].bytes * 2;
    for (Buffer& entry : m_buffers) {
        entry.image = QImage();
        if (entry.buffer && m_connection.isAlive())
            wl_buffer_destroy(entry.buffer);
        entry = Buffer{};
    }
    if (mapping)
        munmap(mapping, bytes);
    m_shown = nullptr;
}

void LayerShellPanel::draw()
{
    if (!m_layer || !m_configured || !m_content || !m_connection.isAlive())
        return;
    Buffer* free = nullptr;
    for (Buffer& entry : m_buffers)
        if (entry.buffer && !entry.busy)
            free = &entry;
    if (!free)
        return;
    const QSize contentSize = m_content->size();
    const QRect target = m_place
                             ? m_place(contentSize, centre(), m_size)
                             : QRect(centre() - QPoint(contentSize.width() / 2, contentSize.height() / 2), contentSize);
    const QPoint at = target.topLeft();
    {
        QPainter painter(&free->image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(free->drawn.united(target), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(m_content->windowOpacity());
        m_content->render(&painter, at, QRegion(), QWidget::DrawChildren);
    }
    // Damage is what changed since the buffer shown now, in the surface's (logical) coordinates; all of it on
    // new buffers.
    const QRect damage = m_shown ? m_drawn.united(target) : QRect(QPoint(0, 0), m_size);
    free->drawn = target;
    m_drawn = target;
    wl_surface_set_buffer_scale(m_surface, m_scale);
    wl_surface_attach(m_surface, free->buffer, 0, 0);
    wl_surface_damage(m_surface, damage.x(), damage.y(), damage.width(), damage.height());
    wl_surface_commit(m_surface);
    free->busy = true;
    m_shown = free;
    m_connection.flush();
}

void LayerShellPanel::keymap(int fd, std::uint32_t size)
{
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(m_xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = xkb_state_new(keymap);
}

void LayerShellPanel::key(std::uint32_t code, bool pressed)
{
    if (!m_state || !m_content || !m_layer)
        return;
    // Wayland sends Linux input codes; XKB's are 8 higher.
    const xkb_keycode_t keycode = code + 8;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(m_state, keycode);
    char text[16] = {};
    xkb_state_key_get_utf8(m_state, keycode, text, sizeof text);
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyOf(keysym), modifiersOf(m_state),
                    QString::fromUtf8(text));
    QCoreApplication::sendEvent(m_content, &event);
}

QWidget* LayerShellPanel::widgetAt(QPoint at) const
{
    if (!m_content || !m_shown || !m_drawn.contains(at))
        return nullptr;
    // The content's transparent corners are no part of it: what the pointer is over is what the user sees.
    const QPoint pixel = at * m_scale;
    const QImage& image = m_shown->image;
    if (!image.rect().contains(pixel) || qAlpha(image.pixel(pixel)) == 0)
        return nullptr;
    QWidget* widget = m_content->childAt(at - m_drawn.topLeft());
    return widget ? widget : m_content.data();
}

void LayerShellPanel::sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const QPointF local = target->mapFrom(m_content.data(), at - m_drawn.topLeft());
    QMouseEvent event(type, local, local, QPointF(at), button, m_buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void LayerShellPanel::hoverTo(QWidget* widget, QPoint at)
{
    if (widget == m_hovered)
        return;
    // As Qt does between windows: the widgets left, innermost first, then those entered, outermost first.
    const auto chain = [this](QWidget* from) {
        std::vector<QPointer<QWidget>> widgets;
        for (QWidget* w = from; w; w = w == m_content ? nullptr : w->parentWidget())
            widgets.emplace_back(w);
        return widgets;
    };
    const auto left = chain(m_hovered.data());
    const auto entered = chain(widget);
    const auto holds = [](const std::vector<QPointer<QWidget>>& widgets, const QWidget* w) {
        return std::find(widgets.begin(), widgets.end(), w) != widgets.end();
    };
    m_hovered = widget;
    for (const QPointer<QWidget>& w : left)
        if (w && !holds(entered, w)) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(w, &leave);
        }
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (*it && !holds(left, *it)) {
            const QPointF local = (*it)->mapFrom(m_content.data(), at - m_drawn.topLeft());
            QEnterEvent enter(local, local, QPointF(at));
            QCoreApplication::sendEvent(*it, &enter);
        }
}

void LayerShellPanel::pointerMoved(QPoint at)
{
    m_lastPointer = at;
    if (!m_layer || !m_content)
        return;
    // While a button is held the widget it was pressed on follows the pointer, as a grab would.
    QWidget* under = widgetAt(at);
    if (!m_pressTarget)
        hoverTo(under, at);
    if (QWidget* target = m_pressTarget ? m_pressTarget.data() : under)
        sendMouse(target, QEvent::MouseMove, Qt::NoButton, at);
}

void LayerShellPanel::pointerLeft()
{
    m_inside = false;
    m_buttons = Qt::NoButton;
    m_pressTarget = nullptr;
    hoverTo(nullptr, m_lastPointer);
}

void LayerShellPanel::button(Qt::MouseButton button, bool pressed)
{
    if (!m_layer || !m_content)
        return;
    if (pressed) {
        QWidget* target = widgetAt(m_lastPointer);
        if (!target) {
            m_pressTarget = nullptr;
            if (m_pressedOutside)
                m_pressedOutside();
            return;
        }
        m_buttons |= button;
        if (!m_pressTarget)
            m_pressTarget = target;
        sendMouse(m_pressTarget, QEvent::MouseButtonPress, button, m_lastPointer);
        return;
    }
    // A release goes where its press went.
    m_buttons &= ~button;
    QPointer<QWidget> target = m_pressTarget;
    if (m_buttons == Qt::NoButton)
        m_pressTarget = nullptr;
    if (target)
        sendMouse(target, QEvent::MouseButtonRelease, button, m_lastPointer);
    if (m_buttons == Qt::NoButton && m_layer)
        hoverTo(widgetAt(m_lastPointer), m_lastPointer);
}

} // namespace morphlane::wayland
