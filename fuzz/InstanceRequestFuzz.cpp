// A request from a second launch, as the running instance reads it from its socket. Besides running clean:
// the header never claims more than a frame can hold, every file of an accepted request is absolute, and an
// accepted request survives being sent again.
#include "FuzzSupport.h"

#include "app/InstanceProtocol.h"

#include <cstdlib>

namespace {

void checkAbsolute(const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files)
        if (!file.is_absolute())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const InstanceProtocol::FrameStatus status = InstanceProtocol::frameStatus(bytes);
    if (status.state == InstanceProtocol::FrameStatus::State::complete &&
        (status.frameSize > size || status.frameSize > InstanceProtocol::headerSize + InstanceProtocol::maxPayloadSize))
        std::abort();
    const std::optional<LaunchRequest> request = InstanceProtocol::parse(bytes);
    if (!request)
        return 0;
    checkAbsolute(request->openedFiles);
    if (request->convertFiles)
        checkAbsolute(*request->convertFiles);
    if (request->shrinkFiles)
        checkAbsolute(*request->shrinkFiles);
    if (InstanceProtocol::parse(InstanceProtocol::encode(*request)) != request)
        std::abort();
    return 0;
}
