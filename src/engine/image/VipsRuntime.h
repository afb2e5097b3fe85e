#pragma once

namespace morphlane {

/// Starts libvips once per process (thread-safe); every unit that calls libvips calls this first.
/// Throws vips::VError when the library cannot start.
void ensureVips();

} // namespace morphlane
