#pragma once

namespace morphlane::PictureCaches {

/// Registers `release`, which empties one cache of pictures kept for drawing (shadows, text pictures, keycaps).
/// Returns true, so that a cache can register itself where it is first made. GUI thread.
bool add(void (*release)());

/// Empties every registered cache and Qt's pixmap cache, as a window that drew from them closes; what is drawn
/// next makes its pictures again. GUI thread.
void releaseAll();

} // namespace morphlane::PictureCaches
