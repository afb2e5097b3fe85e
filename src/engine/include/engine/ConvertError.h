#pragma once

#include <stdexcept>
#include <string>

namespace morphlane {

/// The one error the engine raises for its own failures. `what()` is exactly `message()`: one complete
/// sentence meant for the user, shown unchanged by every caller. Errors of the libraries the engine calls
/// are never wrapped in it; they reach the caller as their own exception types.
class ConvertError final : public std::runtime_error {
public:
    explicit ConvertError(const std::string& message)
        : std::runtime_error(message)
    {
    }

    /// The user-facing sentence.
    std::string message() const { return what(); }
};

} // namespace morphlane
