#pragma once

#include "engine/ConvertOptions.h"
#include "engine/FileKind.h"
#include "engine/Progress.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morphlane {

/// The three tool groups, each opening its own ring. Raw values "crop", "resize", "rotate".
enum class ToolGroup { crop, resize, rotate };
std::string_view rawValue(ToolGroup group);
std::optional<ToolGroup> toolGroupFromRaw(std::string_view raw);

/// Crop targets; raw values are their display texts "1:1", "4:5", "16:9", "9:16", "Auto".
enum class CropAspect { square, portrait, wide, tall, automatic };
inline constexpr std::array<CropAspect, 5> allCropAspects = {CropAspect::square, CropAspect::portrait, CropAspect::wide,
                                                             CropAspect::tall, CropAspect::automatic};
std::string_view rawValue(CropAspect aspect);
/// Width-to-height ratio; nothing for automatic (which trims plain borders instead).
std::optional<double> ratio(CropAspect aspect);

/// Resize targets; raw values "50%", "1080", "2048", "4K".
enum class ResizeTarget { half, hd, large, uhd };
inline constexpr std::array<ResizeTarget, 4> allResizeTargets = {ResizeTarget::half, ResizeTarget::hd,
                                                                 ResizeTarget::large, ResizeTarget::uhd};
std::string_view rawValue(ResizeTarget target);
/// Target length of the longer side in pixels; nothing for half.
std::optional<int> longSide(ResizeTarget target);
/// "half size", "1080px", "2048px", "3840px".
std::string fileSuffix(ResizeTarget target);

/// Rotate operations; raw values "↺ 90°", "↻ 90°", "180°", "Flip".
enum class RotateOp { left, right, half, flip };
inline constexpr std::array<RotateOp, 4> allRotateOps = {RotateOp::left, RotateOp::right, RotateOp::half,
                                                         RotateOp::flip};
std::string_view rawValue(RotateOp op);
/// True for the quarter turns.
bool swapsSides(RotateOp op);

/// One edit tool: crop(aspect), resize(target), rotate(op) or mute.
class Tool final {
public:
    struct Mute {
        bool operator==(const Mute&) const = default;
    };
    using Value = std::variant<CropAspect, ResizeTarget, RotateOp, Mute>;

    static Tool crop(CropAspect aspect) { return Tool(aspect); }
    static Tool resize(ResizeTarget target) { return Tool(target); }
    static Tool rotate(RotateOp op) { return Tool(op); }
    static Tool mute() { return Tool(Mute{}); }

    const Value& value() const { return m_value; }
    /// The group of the tool; nothing for mute.
    std::optional<ToolGroup> group() const;
    /// The option's raw value; "Mute" for mute.
    std::string label() const;
    /// The text put in parentheses in result names ("1x1", "trimmed", "half size", "rotated", "muted", …).
    std::string fileSuffix() const;
    /// Group raw value, a point and the suffix; "mute" for mute. The three turns share "rotate.rotated".
    std::string id() const;

    bool operator==(const Tool&) const = default;

    /// All 14 tools in listing order: crops, resizes, rotates, mute.
    static const std::vector<Tool>& all();
    /// The first tool of `all()` whose id is `id` ("rotate.rotated" gives ↺ 90°).
    static std::optional<Tool> fromID(std::string_view id);

private:
    explicit Tool(Value value)
        : m_value(value)
    {
    }
    Value m_value;
};

} // namespace morphlane

namespace std {
template <> struct hash<morphlane::Tool> {
    size_t operator()(const morphlane::Tool& tool) const noexcept;
};
} // namespace std
