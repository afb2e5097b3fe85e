#pragma once
// Inline Markdown: emphasis, strong emphasis, code spans, strike-through, links, autolinks, backslash
// escapes and character references. Block syntax is not interpreted; every other character, line breaks and
// spacing included, stays as written.

#include <QString>

#include <vector>

namespace morphlane::MarkdownInline {

/// Bits of a run's inline intent.
enum Intent : unsigned {
    emphasized = 1,
    stronglyEmphasized = 2,
    code = 4,
    strikethrough = 32,
};

struct Span {
    int start = 0;
    int length = 0;
    unsigned intents = 0;
    QString link;
};

struct Result {
    QString text;            // the characters without the marks
    std::vector<Span> spans; // covering `text` in order
};

/// Never fails; time is linear in the text's length.
Result parse(const QString& markdown);

} // namespace morphlane::MarkdownInline
