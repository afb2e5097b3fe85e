#pragma once
// Internal to the engine: how much memory one operation may hold at once, shared by every kind.

#include <cstdint>

namespace morphlane {

/// Bytes one image operation may hold at once: half the memory the machine had available when first asked
/// (MemAvailable, else the physical memory), so that the rest of the system and a second run keep theirs.
/// Read once per process; any thread.
std::uint64_t memoryBudget();

} // namespace morphlane
