#pragma once
// Line heights of laid-out pages taken from the fonts' own line metrics.

class QTextDocument;

namespace morphlane::LineHeights {

/// Gives the paragraphs whose line height follows their fonts a fixed one: the largest font's size times its
/// horizontal header's ascent, descent and line gap (120 % of the size for a Type 1 font, which has none),
/// times the paragraph's proportion. This for `document` (table cells included), each section's own document
/// and their headers and footers. The text system would otherwise use the Windows metrics where a font has
/// them and round every line up to a whole pixel (at 72 dpi, a point), which sets lines up to 11 % further
/// apart than word processors do. Paragraphs with pictures or other objects, text that a font other than its
/// own would draw, and fixed line heights are left as they are; a minimum line height is kept where the
/// fonts' lines are closer.
void useFontLineMetrics(QTextDocument& document);

} // namespace morphlane::LineHeights
