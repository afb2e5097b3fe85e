#pragma once

#include "engine/FileKind.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>

class QObject;

namespace morphlane {

/// Pictures of files for previews: the desktop's thumbnail cache first (the freedesktop cache under
/// $XDG_CACHE_HOME/thumbnails, "normal" and "large"), else a picture read with Qt's image readers
/// (`PictureReader`) or rendered by the engine. Nothing is written to
/// the cache.
namespace ThumbnailLoader {

/// The file's URI as thumbnailers write it (file://, the path percent-encoded the way GLib does it).
QString fileUri(const std::filesystem::path& file);

/// The cache's name for the file's thumbnail: the MD5 of its URI in lower-case hex, then ".png".
QString cacheName(const std::filesystem::path& file);

/// A thumbnail of `file` from the cache, taken from the folder that suits `pixelSize` best; only one whose
/// "Thumb::MTime" equals the file's modification time counts. A null image when there is none. Any thread.
QImage fromCache(const std::filesystem::path& file, int pixelSize);

/// Looks for a picture of `file` (of `kind`) on a worker thread: `fromCache`, else `PictureReader::preview`, else the
/// engine's rendering with its longer side at most `pixelSize`. `done` is then called on the GUI thread with the
/// picture, unless `context` is gone by then; it is not called when no picture could be had (best effort: the reason is
/// not reported). Call it on the GUI thread.
void request(const std::filesystem::path& file, FileKind kind, int pixelSize, QObject* context,
             std::function<void(const QImage&)> done);

} // namespace ThumbnailLoader
} // namespace morphlane
