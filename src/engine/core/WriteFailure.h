#pragma once

// A result's write that the system refused. Writers throw it with the system's error number; writeNewFile,
// which knows the folder and the result's name, turns it into the user's sentence.

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace morphlane {

class WriteFailure final : public std::runtime_error {
public:
    explicit WriteFailure(int error)
        : std::runtime_error(std::strerror(error))
        , m_error(error)
    {
    }

    /// The errno value.
    int error() const { return m_error; }

private:
    int m_error;
};

/// The refused write a library reported only in its own words (it quotes the system's text, as libvips and
/// the ffmpeg program do): the error number whose text `message` holds, if any.
inline std::optional<int> refusedWriteIn(const std::string& message)
{
    for (int error : {ENOSPC, EDQUOT, EFBIG, EACCES, EROFS}) {
        if (message.find(std::strerror(error)) != std::string::npos)
            return error;
    }
    return std::nullopt;
}

} // namespace morphlane
