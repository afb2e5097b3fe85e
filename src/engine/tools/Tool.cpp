#include "engine/Tool.h"

#include <cmath>
#include <functional>

namespace morphlane {

std::string_view rawValue(ToolGroup group)
{
    switch (group) {
    case ToolGroup::crop: return "crop";
    case ToolGroup::resize: return "resize";
    case ToolGroup::rotate: return "rotate";
    }
    return "crop";
}

std::optional<ToolGroup> toolGroupFromRaw(std::string_view raw)
{
    for (ToolGroup g : {ToolGroup::crop, ToolGroup::resize, ToolGroup::rotate})
        if (rawValue(g) == raw)
            return g;
    return std::nullopt;
}

std::string_view rawValue(CropAspect aspect)
{
    switch (aspect) {
    case CropAspect::square: return "1:1";
    case CropAspect::portrait: return "4:5";
    case CropAspect::wide: return "16:9";
    case CropAspect::tall: return "9:16";
    case CropAspect::automatic: return "Auto";
    }
    return "Auto";
}

std::optional<double> ratio(CropAspect aspect)
{
    switch (aspect) {
    case CropAspect::square: return 1.0;
    case CropAspect::portrait: return 0.8;
    case CropAspect::wide: return 16.0 / 9.0;
    case CropAspect::tall: return 0.5625;
    case CropAspect::automatic: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view rawValue(ResizeTarget target)
{
    switch (target) {
    case ResizeTarget::half: return "50%";
    case ResizeTarget::hd: return "1080";
    case ResizeTarget::large: return "2048";
    case ResizeTarget::uhd: return "4K";
    }
    return "50%";
}

std::optional<int> longSide(ResizeTarget target)
{
    switch (target) {
    case ResizeTarget::half: return std::nullopt;
    case ResizeTarget::hd: return 1080;
    case ResizeTarget::large: return 2048;
    case ResizeTarget::uhd: return 3840;
    }
    return std::nullopt;
}

std::string fileSuffix(ResizeTarget target)
{
    const auto side = longSide(target);
    return side ? std::to_string(*side) + "px" : std::string("half size");
}

std::string_view rawValue(RotateOp op)
{
    switch (op) {
    case RotateOp::left: return "\u21BA 90\u00B0";
    case RotateOp::right: return "\u21BB 90\u00B0";
    case RotateOp::half: return "180\u00B0";
    case RotateOp::flip: return "Flip";
    }
    return "Flip";
}

bool swapsSides(RotateOp op)
{
    return op == RotateOp::left || op == RotateOp::right;
}

std::optional<ToolGroup> Tool::group() const
{
    switch (m_value.index()) {
    case 0: return ToolGroup::crop;
    case 1: return ToolGroup::resize;
    case 2: return ToolGroup::rotate;
    default: return std::nullopt;
    }
}

std::string Tool::label() const
{
    return std::visit(
        [](const auto& option) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(option)>, Mute>)
                return "Mute";
            else
                return std::string(rawValue(option));
        },
        m_value);
}

std::string Tool::fileSuffix() const
{
    if (const auto* aspect = std::get_if<CropAspect>(&m_value)) {
        if (*aspect == CropAspect::automatic)
            return "trimmed";
        std::string text(rawValue(*aspect));
        for (char& c : text)
            if (c == ':')
                c = 'x';
        return text;
    }
    if (const auto* target = std::get_if<ResizeTarget>(&m_value))
        return morphlane::fileSuffix(*target);
    if (const auto* op = std::get_if<RotateOp>(&m_value))
        return *op == RotateOp::flip ? "flipped" : "rotated";
    return "muted";
}

std::string Tool::id() const
{
    const auto g = group();
    if (!g)
        return "mute";
    return std::string(rawValue(*g)) + "." + fileSuffix();
}

const std::vector<Tool>& Tool::all()
{
    static const std::vector<Tool> tools = [] {
        std::vector<Tool> list;
        for (CropAspect a : allCropAspects)
            list.push_back(crop(a));
        for (ResizeTarget t : allResizeTargets)
            list.push_back(resize(t));
        for (RotateOp op : allRotateOps)
            list.push_back(rotate(op));
        list.push_back(mute());
        return list;
    }();
    return tools;
}

std::optional<Tool> Tool::fromID(std::string_view id)
{
    for (const Tool& tool : all())
        if (tool.id() == id)
            return tool;
    return std::nullopt;
}

} // namespace morphlane

std::size_t std::hash<morphlane::Tool>::operator()(const morphlane::Tool& tool) const noexcept
{
    const std::size_t index = tool.value().index();
    if (index == 3)
        return std::hash<std::size_t>{}(index);
    return std::hash<std::size_t>{}(index)*31u + std::hash<std::string>{}(tool.label());
}
