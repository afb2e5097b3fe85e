// What the hint line under the ring says: the predicted result while choosing, the run's progress while
// working, the keys after a run.
#include "HintPill.h"

#include "engine/Capabilities.h"
#include "engine/ImageTools.h"
#include "engine/OutputFormat.h"
#include "platform/PathText.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

QString u8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The text after the last point of the file name, as written; empty without one.
QString extensionOf(const fs::path& url)
{
    const QString ext = pathText(url.extension());
    return ext.startsWith(u'.') ? ext.mid(1) : ext;
}

// Video results keep QuickTime for .mov and are MPEG-4 otherwise.
QString movieExtension(const QString& lowerExt)
{
    return lowerExt == QLatin1String("mov") ? QStringLiteral("mov") : QStringLiteral("mp4");
}

// What a run does, by its choice: the tool's verb, shrinking, or converting.
QString verb(const std::optional<QuickChoice>& choice)
{
    if (choice && choice->isShrink())
        return QStringLiteral("Shrinking");
    const auto tool = choice ? choice->editTool() : std::nullopt;
    if (!tool)
        return QStringLiteral("Converting");
    const auto group = tool->group();
    if (!group)
        return QStringLiteral("Muting");
    switch (*group) {
    case ToolGroup::crop: return QStringLiteral("Cropping");
    case ToolGroup::resize: return QStringLiteral("Resizing");
    case ToolGroup::rotate: return QStringLiteral("Rotating");
    }
    return QStringLiteral("Converting");
}

} // namespace

QString HintPill::text(const QuickConvertModel& model)
{
    const auto& phase = model.phase();
    if (std::holds_alternative<QuickConvertModel::Done>(phase))
        return QStringLiteral("↵ Show    Ctrl+Z Undo");
    if (std::holds_alternative<QuickConvertModel::Working>(phase)) {
        const int n = static_cast<int>(model.files().size());
        if (n < 2)
            return verb(model.lastChoice()) + QChar(0x2026);
        return QStringLiteral("%1 of %2").arg(std::min(model.step() + 1, n)).arg(n);
    }
    if (std::holds_alternative<QuickConvertModel::Choosing>(phase)) {
        const auto current = model.current();
        return current ? outputName(*current, model.files(), model.imageSize()) : QString();
    }
    return {};
}

QString HintPill::outputName(const QuickChoice& choice, const std::vector<FileItem>& files,
                             std::optional<PixelSize> imageSize)
{
    if (const auto group = choice.toolGroup()) {
        switch (*group) {
        case ToolGroup::crop: return QStringLiteral("Crop · 1:1, 4:5, 16:9, 9:16, Auto");
        case ToolGroup::resize: return QStringLiteral("Resize · 50%, 1080, 2048, 4K");
        case ToolGroup::rotate: return QStringLiteral("Rotate · ↺ ↻ 180° Flip");
        }
    }
    if (choice == QuickChoice::combinedPDF())
        return QStringLiteral("Combined Images.pdf");
    if (choice == QuickChoice::mergePDF())
        return QStringLiteral("Combined PDFs.pdf");

    if (files.size() != 1) {
        const QString count = QString::number(files.size());
        if (const auto tool = choice.editTool())
            return count + QStringLiteral(" files · ") + u8(tool->label());
        return count + QStringLiteral(" files as ") + u8(choice.label());
    }

    const FileItem& file = files.front();
    const QString base = pathText(file.url.stem());
    const QString ext = extensionOf(file.url);
    if (const auto tool = choice.editTool())
        return toolOutput(*tool, base, ext, file.kind, imageSize);
    if (choice.isShrink()) {
        const QString shrunk = file.kind == FileKind::video ? movieExtension(ext.toLower()) : ext.toLower();
        return base + QStringLiteral(" (smaller).") + shrunk;
    }
    const OutputFormat format = choice.targetFormat().value_or(OutputFormat::png);
    if (file.kind == FileKind::pdf)
        return base + QStringLiteral(" pages as ") + u8(choice.label());
    return withSize(base + u'.' + u8(fileExtension(format)), imageSize);
}

QString HintPill::toolOutput(const Tool& tool, const QString& base, const QString& ext, FileKind kind,
                             std::optional<PixelSize> imageSize)
{
    const QString suffix = u8(tool.fileSuffix());
    const QString lowerExt = ext.toLower();
    if (std::holds_alternative<Tool::Mute>(tool.value())) {
        const bool native = Capabilities::nativeAVExts().count(lowerExt.toStdString()) != 0;
        return base + QStringLiteral(" (") + suffix + QStringLiteral(").") +
               (native ? movieExtension(lowerExt) : lowerExt) + QStringLiteral(" · no audio");
    }
    if (std::holds_alternative<RotateOp>(tool.value()) && kind == FileKind::pdf)
        return base + QStringLiteral(" (") + suffix + QStringLiteral(").pdf · every page");

    const QString written = u8(ImageTools::outputExtension(lowerExt.toStdString()));
    const QString name = base + QStringLiteral(" (") + suffix + QStringLiteral(").") + written;
    if (tool == Tool::crop(CropAspect::automatic))
        return name + QStringLiteral(" · plain borders removed");
    return withSize(name, imageSize ? Tools::outputSize(tool, *imageSize) : std::nullopt);
}

QString HintPill::withSize(const QString& name, std::optional<PixelSize> size)
{
    if (!size)
        return name;
    return name + QStringLiteral(" · %1 × %2")
                      .arg(static_cast<long long>(size->width))
                      .arg(static_cast<long long>(size->height));
}

} // namespace morphlane
