#include "engine/FileKind.h"
#include "core/PathNames.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace morphlane {
namespace {

const std::set<std::string> documentExts = {"docx", "doc", "odt", "md", "markdown"};
const std::set<std::string> extraVideoExts = {"mkv", "webm", "avi", "flv", "wmv", "mpg", "mpeg", "ts", "3gp", "ogv"};
const std::set<std::string> extraAudioExts = {"ogg", "opus", "wma", "flac", "aac", "m4b"};

// Extensions whose types the desktop's MIME catalogue (shared-mime-info) has no glob for, placed as the type
// catalogue the design relies on places them: Core Audio files, plain text named .text, web archives.
const std::map<std::string, FileKind> catalogueGaps = {
    {"caf", FileKind::audio}, {"text", FileKind::document}, {"webarchive", FileKind::document}};

// The MIME type or one of its ancestors lies under `top` ("image/…").
bool conformsToTop(const QMimeType& type, const QString& top)
{
    if (type.name().startsWith(top))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), [&](const QString& a) { return a.startsWith(top); });
}

bool conformsToAny(const QMimeType& type, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return type.inherits(QString::fromLatin1(name)); });
}

} // namespace

std::string_view rawValue(FileKind kind)
{
    switch (kind) {
    case FileKind::image: return "image";
    case FileKind::pdf: return "pdf";
    case FileKind::document: return "document";
    case FileKind::audio: return "audio";
    case FileKind::video: return "video";
    case FileKind::unsupported: return "unsupported";
    }
    return "unsupported";
}

std::optional<FileKind> fileKindFromRaw(std::string_view raw)
{
    for (FileKind kind : allFileKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

Rgb tint(FileKind kind)
{
    switch (kind) {
    case FileKind::image: return {0.69, 0.38, 0.98};
    case FileKind::pdf: return {0.96, 0.33, 0.36};
    case FileKind::document: return {0.25, 0.53, 1.0};
    case FileKind::audio: return {1.0, 0.58, 0.2};
    case FileKind::video: return {0.2, 0.78, 0.55};
    case FileKind::unsupported: break;
    }
    // The desktop's standard grey.
    return {142.0 / 255.0, 142.0 / 255.0, 147.0 / 255.0};
}

const std::set<std::string>& listedExtensions()
{
    static const std::set<std::string> all = [] {
        std::set<std::string> exts = documentExts;
        exts.insert(extraVideoExts.begin(), extraVideoExts.end());
        exts.insert(extraAudioExts.begin(), extraAudioExts.end());
        return exts;
    }();
    return all;
}

FileKind detectFileKind(const std::filesystem::path& file)
{
    const std::string ext = lowerExtension(file);
    if (documentExts.contains(ext))
        return FileKind::document;
    if (extraVideoExts.contains(ext))
        return FileKind::video;
    if (extraAudioExts.contains(ext))
        return FileKind::audio;
    if (ext.empty())
        return FileKind::unsupported;

    // The shared-mime-info catalogue, asked by extension alone. QMimeDatabase is thread-safe.
    const QMimeDatabase db;
    const QMimeType type =
        db.mimeTypeForFile(QStringLiteral("file.") + QString::fromStdString(ext), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) {
        const auto gap = catalogueGaps.find(ext);
        return gap != catalogueGaps.end() ? gap->second : FileKind::unsupported;
    }

    if (type.inherits(QStringLiteral("application/pdf")))
        return FileKind::pdf;
    if (conformsToTop(type, QStringLiteral("image/")))
        return FileKind::image;
    if (conformsToTop(type, QStringLiteral("audio/")))
        return FileKind::audio;
    if (conformsToTop(type, QStringLiteral("video/")))
        return FileKind::video;
    if (conformsToAny(type, {"text/rtf", "application/rtf", "text/plain", "text/html", "application/x-webarchive",
                             "multipart/related"}))
        return FileKind::document;
    return FileKind::unsupported;
}

} // namespace morphlane
