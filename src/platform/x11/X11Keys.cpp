#include "x11/X11Keys.h"

#include <X11/X.h>

#include <algorithm>

namespace morphlane::x11 {

std::vector<unsigned> grabModifierVariants(unsigned modifiers, unsigned numLockMask)
{
    std::vector<unsigned> variants;
    for (unsigned locks : {0u, unsigned(LockMask), numLockMask, unsigned(LockMask) | numLockMask}) {
        const unsigned variant = modifiers | locks;
        if (std::find(variants.begin(), variants.end(), variant) == variants.end())
            variants.push_back(variant);
    }
    return variants;
}

unsigned withoutLocks(unsigned state, unsigned numLockMask)
{
    constexpr unsigned keyModifiers =
        ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    return state & keyModifiers & ~(unsigned(LockMask) | numLockMask);
}

} // namespace morphlane::x11
