#pragma once

#include "engine/FileKind.h"
#include "engine/OutputFormat.h"
#include "engine/Tool.h"

#include <optional>
#include <string>
#include <variant>

namespace morphlane {

/// One entry of the quick panel's ring: a target format, one of the two merges, shrinking, a tool group
/// (which opens its own ring) or a single tool. Equality and hashing go by case and payload.
class QuickChoice final {
public:
    struct CombinedPDF {
        bool operator==(const CombinedPDF&) const = default;
    };
    struct MergePDF {
        bool operator==(const MergePDF&) const = default;
    };
    struct Shrink {
        bool operator==(const Shrink&) const = default;
    };
    using Value = std::variant<OutputFormat, CombinedPDF, MergePDF, Shrink, ToolGroup, Tool>;

    static QuickChoice format(OutputFormat format) { return QuickChoice(format); }
    static QuickChoice combinedPDF() { return QuickChoice(CombinedPDF{}); }
    static QuickChoice mergePDF() { return QuickChoice(MergePDF{}); }
    static QuickChoice shrink() { return QuickChoice(Shrink{}); }
    static QuickChoice group(ToolGroup group) { return QuickChoice(group); }
    static QuickChoice tool(const Tool& tool) { return QuickChoice(tool); }

    const Value& value() const { return m_value; }
    std::optional<OutputFormat> targetFormat() const;
    std::optional<ToolGroup> toolGroup() const;
    std::optional<Tool> editTool() const;
    bool isShrink() const { return std::holds_alternative<Shrink>(m_value); }
    /// True for the two merges into one PDF.
    bool isMerge() const;

    /// The identifier remembered as a favourite: the format's raw value, "combinedPDF", "mergePDF", "shrink",
    /// "group." and the group's raw value, or the tool's identifier.
    std::string id() const;
    /// The text on the button ("JPG", "1 PDF", "Shrink", "Crop", "16:9", "Mute", …).
    std::string label() const;
    /// The button's colour.
    Rgb color() const;

    bool operator==(const QuickChoice&) const = default;

private:
    explicit QuickChoice(Value value)
        : m_value(std::move(value))
    {
    }
    Value m_value;
};

} // namespace morphlane

namespace std {
template <> struct hash<morphlane::QuickChoice> {
    size_t operator()(const morphlane::QuickChoice& choice) const noexcept;
};
} // namespace std
