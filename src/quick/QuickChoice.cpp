#include "quick/QuickChoice.h"

#include <functional>

namespace morphlane {
namespace {

constexpr Rgb shrinkColor{0.3, 0.86, 0.7};
constexpr Rgb muteColor{1.0, 0.42, 0.4};

Rgb groupColor(ToolGroup group)
{
    switch (group) {
    case ToolGroup::crop: return {0.98, 0.72, 0.12};
    case ToolGroup::resize: return {0.1, 0.72, 0.8};
    case ToolGroup::rotate: return {0.49, 0.42, 0.94};
    }
    return {};
}

template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

std::optional<OutputFormat> QuickChoice::targetFormat() const
{
    if (const auto* format = std::get_if<OutputFormat>(&m_value))
        return *format;
    return std::nullopt;
}

std::optional<ToolGroup> QuickChoice::toolGroup() const
{
    if (const auto* group = std::get_if<ToolGroup>(&m_value))
        return *group;
    return std::nullopt;
}

std::optional<Tool> QuickChoice::editTool() const
{
    if (const auto* tool = std::get_if<Tool>(&m_value))
        return *tool;
    return std::nullopt;
}

bool QuickChoice::isMerge() const
{
    return std::holds_alternative<CombinedPDF>(m_value) || std::holds_alternative<MergePDF>(m_value);
}

std::string QuickChoice::id() const
{
    return std::visit(Overloaded{
                          [](OutputFormat f) { return std::string(rawValue(f)); },
                          [](CombinedPDF) { return std::string("combinedPDF"); },
                          [](MergePDF) { return std::string("mergePDF"); },
                          [](Shrink) { return std::string("shrink"); },
                          [](ToolGroup g) { return "group." + std::string(rawValue(g)); },
                          [](const Tool& t) { return t.id(); },
                      },
                      m_value);
}

std::string QuickChoice::label() const
{
    return std::visit(Overloaded{
                          [](OutputFormat f) { return morphlane::label(f); },
                          [](CombinedPDF) { return std::string("1 PDF"); },
                          [](MergePDF) { return std::string("1 PDF"); },
                          [](Shrink) { return std::string("Shrink"); },
                          [](ToolGroup g) {
                              std::string text(rawValue(g));
                              text.front() = static_cast<char>(text.front() - 'a' + 'A');
                              return text;
                          },
                          [](const Tool& t) { return t.label(); },
                      },
                      m_value);
}

Rgb QuickChoice::color() const
{
    return std::visit(Overloaded{
                          [](OutputFormat f) { return morphlane::color(f); },
                          [](CombinedPDF) { return morphlane::color(OutputFormat::pdf); },
                          [](MergePDF) { return morphlane::color(OutputFormat::pdf); },
                          [](Shrink) { return shrinkColor; },
                          [](ToolGroup g) { return groupColor(g); },
                          [](const Tool& t) {
                              const auto g = t.group();
                              return g ? groupColor(*g) : muteColor;
                          },
                      },
                      m_value);
}

} // namespace morphlane

std::size_t std::hash<morphlane::QuickChoice>::operator()(const morphlane::QuickChoice& choice) const noexcept
{
    const std::size_t index = choice.value().index();
    const std::size_t payload = std::visit(
        [](const auto& v) -> std::size_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_enum_v<V>)
                return std::hash<int>{}(static_cast<int>(v));
            else if constexpr (std::is_same_v<V, morphlane::Tool>)
                return std::hash<morphlane::Tool>{}(v);
            else
                return 0;
        },
        choice.value());
    return index * 31 + payload;
}
