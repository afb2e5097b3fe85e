#pragma once

// Questions to the X server that Qt does not answer; Xlib stays inside X11Probe.cpp (its macros clash with
// GoogleTest's names).

namespace morphlane::test {

/// Whether the window `id` carries the property `name` of type CARDINAL (on Qt's own display connection).
bool hasCardinalProperty(unsigned long long id, const char* name);

} // namespace morphlane::test
