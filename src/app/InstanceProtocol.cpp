#include "app/InstanceProtocol.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <string_view>

namespace morphlane::InstanceProtocol {
namespace {

constexpr std::string_view magic = "MLR1";

constexpr std::array<std::string_view, 6> switches = {"--convert", "--shrink", "--settings",
                                                      "--welcome", "--window", "--trigger"};

bool isSwitch(std::string_view field)
{
    return std::find(switches.begin(), switches.end(), field) != switches.end();
}

} // namespace

QByteArray encode(const LaunchRequest& request)
{
    QByteArray payload;
    for (const std::string& argument : request.toArguments()) {
        if (argument.find('\0') != std::string::npos || (!isSwitch(argument) && !argument.starts_with('/')))
            return {};
        if (payload.size() + argument.size() + 1 > maxPayloadSize)
            return {};
        payload.append(argument.data(), static_cast<qsizetype>(argument.size()));
        payload.append('\0');
    }
    QByteArray frame(magic.data(), static_cast<qsizetype>(magic.size()));
    char length[4];
    qToBigEndian(static_cast<std::uint32_t>(payload.size()), length);
    frame.append(length, 4);
    frame.append(payload);
    return frame;
}

FrameStatus frameStatus(const QByteArray& buffer)
{
    const std::size_t have = static_cast<std::size_t>(buffer.size());
    const std::size_t magicBytes = std::min(have, magic.size());
    if (std::string_view(buffer.constData(), magicBytes) != magic.substr(0, magicBytes))
        return {FrameStatus::State::malformed, 0};
    if (have < headerSize)
        return {FrameStatus::State::needMore, 0};
    const std::uint32_t length = qFromBigEndian<std::uint32_t>(buffer.constData() + magic.size());
    if (length > maxPayloadSize)
        return {FrameStatus::State::malformed, 0};
    const std::size_t size = headerSize + length;
    return {have >= size ? FrameStatus::State::complete : FrameStatus::State::needMore, size};
}

std::optional<LaunchRequest> parse(const QByteArray& frame)
{
    const FrameStatus status = frameStatus(frame);
    if (status.state != FrameStatus::State::complete || status.frameSize != static_cast<std::size_t>(frame.size()))
        return std::nullopt;
    const std::string_view payload(frame.constData() + headerSize, frame.size() - headerSize);
    if (!payload.empty() && payload.back() != '\0')
        return std::nullopt;

    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < payload.size()) {
        const std::size_t end = payload.find('\0', start);
        const std::string_view field = payload.substr(start, end - start);
        if (field.empty() || (!isSwitch(field) && !field.starts_with('/')))
            return std::nullopt;
        arguments.emplace_back(field);
        start = end + 1;
    }
    // Every file is absolute, so the folder is never used.
    return LaunchRequest::fromArguments(arguments, "/");
}

} // namespace morphlane::InstanceProtocol
