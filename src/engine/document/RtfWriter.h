#pragma once
// Writes a Qt text document as rich text (RTF 1.9 subset).

#include <QByteArray>

class QTextDocument;

namespace morphlane::RtfWriter {

/// The document as RTF, 7-bit clean (other characters as \uN): paragraphs, headings (outline levels),
/// bold, italic, underline, strike-through, sizes, colours, list items with their markers, tables.
QByteArray write(const QTextDocument& document);

} // namespace morphlane::RtfWriter
