#pragma once

#include <memory>

namespace morphlane {

/// The entry that opens the application when the user logs in.
class LoginItem {
public:
    enum class Status { enabled, notRegistered };

    virtual ~LoginItem() = default;

    /// Makes the application open at login. Throws std::runtime_error with the reason when it cannot.
    virtual void registerItem() = 0;
    /// Stops the application from opening at login (nothing to do when it does not). Throws
    /// std::runtime_error when the entry cannot be removed.
    virtual void unregisterItem() = 0;
    /// Whether the application opens at login.
    virtual Status status() const = 0;

    /// The login item of this session: the XDG autostart entry.
    static std::unique_ptr<LoginItem> create();
};

} // namespace morphlane
