#pragma once

#include <vector>

namespace morphlane::x11 {

/// The modifier states under which a key grab with `modifiers` (an X11 state) must be made so that it also
/// works with Caps Lock (LockMask) and Num Lock (`numLockMask`, 0 when no key carries it) on: `modifiers`
/// combined with every subset of the two lock masks, without duplicates, `modifiers` itself first.
std::vector<unsigned> grabModifierVariants(unsigned modifiers, unsigned numLockMask);

/// `state` without the Caps Lock and Num Lock bits (and pointer buttons), to compare with a grab's modifiers.
unsigned withoutLocks(unsigned state, unsigned numLockMask);

} // namespace morphlane::x11
