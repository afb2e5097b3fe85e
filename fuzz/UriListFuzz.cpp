// Dropped and pasted file lists (text/uri-list and the copied-files form). Every path given is absolute.
#include "platform/UriList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkAbsolute(const std::vector<std::filesystem::path>& paths)
{
    for (const auto& path : paths)
        if (!path.is_absolute())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkAbsolute(pathsFromUriList(text));
    checkAbsolute(pathsFromGnomeCopiedFiles(text));
    const std::filesystem::path one = pathFromFileUri(text);
    if (!one.empty() && !one.is_absolute())
        std::abort();
    return 0;
}
