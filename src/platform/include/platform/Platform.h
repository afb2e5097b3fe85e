#pragma once

#include <memory>

namespace morphlane {
namespace wayland {
class AccessibleFileManager;
}

class AccessTrust;
class ActiveApplication;
class FileManager;
class GlobalInput;
class Haptics;
class KeyboardLayout;
class PointerPresses;
class PanelSurface;
class Previewer;
class Sounds;
class Trash;
class TriggerBinding;
class WindowSystem;

/// The desktop facilities of this session, chosen once: the X11 ones when Qt runs on X11 (the "xcb"
/// platform) outside a Wayland session, the Wayland ones when Qt runs on Wayland (each compositor's own
/// mechanism where it has one), honest fallbacks otherwise (no global input, no file-manager selection, not
/// trusted).
/// Made on first use, which needs the QGuiApplication; destroyed with it. GUI thread only.
class Platform final {
public:
    /// The one instance.
    static Platform& instance();

    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    /// True when the X11 facilities are in use.
    bool isX11() const { return m_x11; }
    /// True when the windows run natively on Wayland and the Wayland facilities are in use.
    bool isWayland() const { return m_wayland; }
    /// True when the file manager's selection can be read: X11 with the XTest extension, or a Wayland compositor
    /// with a virtual keyboard and data control; both send the file manager the copy shortcut.
    bool canReadFileManagerSelection() const { return m_canReadSelection; }

    GlobalInput& globalInput() { return *m_globalInput; }
    PointerPresses& pointerPresses() { return *m_pointerPresses; }
    ActiveApplication& activeApplication() { return *m_activeApplication; }
    FileManager& fileManager() { return *m_fileManager; }
    Trash& trash() { return *m_trash; }
    Previewer& previewer() { return *m_previewer; }
    Sounds& sounds() { return *m_sounds; }
    Haptics& haptics() { return *m_haptics; }
    AccessTrust& accessTrust() { return *m_accessTrust; }
    WindowSystem& windowSystem() { return *m_windowSystem; }
    KeyboardLayout& keyboardLayout() { return *m_keyboardLayout; }
    /// How this desktop binds the trigger shortcut (the settings window's shortcut card reads it).
    TriggerBinding& triggerBinding() { return *m_triggerBinding; }
    /// The overlay the quick panel is shown on where the window system places no window at the pointer by
    /// itself (a Wayland compositor with layer-shell); null elsewhere, where the panel is a window of its own.
    PanelSurface* panelSurface() { return m_panelSurface.get(); }

private:
    Platform();

    void setUpWayland();
    void setUpGnomeCopying(wayland::AccessibleFileManager& fileManager);
    void setUpFallbacks();

    struct X11State;
    struct WaylandState;
    bool m_x11 = false;
    bool m_wayland = false;
    bool m_canReadSelection = false;
    std::unique_ptr<X11State> m_x11State;
    std::unique_ptr<WaylandState> m_waylandState;
    std::unique_ptr<GlobalInput> m_globalInput;
    /// The global input's press watcher on X11, else `m_noPointerPresses`.
    PointerPresses* m_pointerPresses = nullptr;
    std::unique_ptr<PointerPresses> m_noPointerPresses;
    std::unique_ptr<ActiveApplication> m_activeApplication;
    std::unique_ptr<FileManager> m_fileManager;
    std::unique_ptr<Trash> m_trash;
    std::unique_ptr<Previewer> m_previewer;
    std::unique_ptr<Sounds> m_sounds;
    std::unique_ptr<Haptics> m_haptics;
    std::unique_ptr<AccessTrust> m_accessTrust;
    std::unique_ptr<WindowSystem> m_windowSystem;
    std::unique_ptr<KeyboardLayout> m_keyboardLayout;
    std::unique_ptr<TriggerBinding> m_triggerBinding;
    std::unique_ptr<PanelSurface> m_panelSurface;
};

} // namespace morphlane
