#include "quick/QuickRun.h"

#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/Tool.h"
#include "engine/Tools.h"

#include <exception>

namespace fs = std::filesystem;

namespace morphlane::QuickRun {
namespace {

// Errors end only their own step, so nothing may escape into the thread pool.
template <class Body> Outcome guarded(Body&& body)
{
    try {
        return Outcome{body(), std::nullopt};
    } catch (const std::exception& error) {
        return Outcome{{}, std::string(error.what())};
    } catch (...) {
        return Outcome{{}, std::string("Something went wrong")};
    }
}

} // namespace

Outcome work(const QuickChoice& choice, const FileItem& file, const ConvertOptions& options, const Progress& progress)
{
    return guarded([&]() -> std::vector<fs::path> {
        if (const auto format = choice.targetFormat())
            return Converter::convert(file.url, file.kind, *format, options, progress);
        if (choice.isShrink())
            return {Compressor::shrink(file.url, file.kind, options, progress)};
        if (const auto tool = choice.editTool())
            return {Tools::run(file.url, file.kind, *tool, options, progress)};
        throw ConvertError("This tool doesn't work on this file");
    });
}

Outcome merge(const QuickChoice& choice, const std::vector<fs::path>& files, const ConvertOptions& options)
{
    return guarded([&]() -> std::vector<fs::path> {
        if (std::holds_alternative<QuickChoice::MergePDF>(choice.value()))
            return {Converter::mergePDFs(files, options)};
        return {Converter::mergeImagesToPDF(files, options)};
    });
}

std::optional<UsageAction> usageAction(const QuickChoice& choice, FileKind kind)
{
    if (choice.isMerge())
        return UsageAction::merge;
    if (choice.isShrink())
        return UsageAction::shrink;
    if (const auto tool = choice.editTool()) {
        const auto group = tool->group();
        if (!group)
            return UsageAction::mute;
        switch (*group) {
        case ToolGroup::crop: return UsageAction::crop;
        case ToolGroup::resize: return UsageAction::resize;
        case ToolGroup::rotate: return UsageAction::rotate;
        }
    }
    switch (kind) {
    case FileKind::image: return UsageAction::image;
    case FileKind::pdf: return UsageAction::pdf;
    case FileKind::document: return UsageAction::document;
    case FileKind::audio: return UsageAction::audio;
    case FileKind::video: return UsageAction::video;
    case FileKind::unsupported: break;
    }
    return std::nullopt;
}

} // namespace morphlane::QuickRun
