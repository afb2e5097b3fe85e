// The stored shortcut (JSON from the settings file). A shortcut that decodes must survive being stored again.
#include "FuzzSupport.h"

#include "app/Shortcut.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    const std::optional<Shortcut> shortcut = Shortcut::fromJson(fuzz::bytesOf(data, size));
    if (!shortcut)
        return 0;
    (void)shortcut->text();
    (void)shortcut->problem();
    // A label holding half of a surrogate pair cannot be written as UTF-8, so it cannot come back unchanged.
    if (shortcut->keyLabel && !shortcut->keyLabel->isValidUtf16())
        return 0;
    const std::optional<Shortcut> again = Shortcut::fromJson(shortcut->toJson());
    if (!again || *again != *shortcut)
        std::abort();
    return 0;
}
