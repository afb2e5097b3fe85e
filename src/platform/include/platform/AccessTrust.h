#pragma once

namespace morphlane {

/// Whether the desktop lets the application see the global shortcut and drive the file manager.
class AccessTrust {
public:
    virtual ~AccessTrust() = default;

    /// True when global key monitoring and synthetic input are available (X11 with XInput2 and XTest).
    virtual bool isTrusted() = 0;
};

} // namespace morphlane
