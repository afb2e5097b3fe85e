#pragma once

#include "app/LaunchRequest.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

/// The message a second launch sends to the running instance over its local socket.
///
/// A frame is the 4-byte magic "MLR1", the payload's length as a 32-bit big-endian number, then the payload: the
/// request's arguments (`LaunchRequest::toArguments`), each ended by a NUL byte. Every file is an absolute path
/// and every switch one that `LaunchRequest` knows; anything else makes the frame malformed. The running
/// instance answers a frame it accepted with the single byte `acknowledgement`.
namespace morphlane::InstanceProtocol {

/// The largest payload accepted (16 MiB: tens of thousands of selected files).
inline constexpr std::uint32_t maxPayloadSize = 16u << 20;
inline constexpr std::size_t headerSize = 8;
inline constexpr char acknowledgement = 'K';

/// The frame for `request`; empty when the payload would exceed `maxPayloadSize`, or a file is relative or
/// contains a NUL byte.
QByteArray encode(const LaunchRequest& request);

/// Where a buffer of received bytes stands.
struct FrameStatus {
    enum class State { needMore, complete, malformed };
    State state = State::needMore;
    /// The whole frame's size (header included) once the header has been read.
    std::size_t frameSize = 0;
};

/// Reads the header at the start of `buffer`: more bytes needed, the frame's full size, or malformed (wrong
/// magic, payload larger than `maxPayloadSize`). Never reads past the buffer.
FrameStatus frameStatus(const QByteArray& buffer);

/// The request carried by `frame`, which must be exactly one whole frame; nothing for anything malformed. Pure:
/// safe on any bytes.
std::optional<LaunchRequest> parse(const QByteArray& frame);

} // namespace morphlane::InstanceProtocol
