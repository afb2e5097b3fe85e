#pragma once
// Reads rich text (RTF) into a Qt text document.

#include <QByteArray>

class QTextDocument;

namespace morphlane::RtfReader {

/// Whether `bytes` start as rich text ("{\rtf", after blanks).
bool recognises(const QByteArray& bytes);

/// Fills `document` with the text: paragraphs, headings (outline levels and "heading N" styles), bold,
/// italic, underline, strike-through, sizes, colours, fonts and tables; list markers stay as text.
/// Throws std::runtime_error on malformed rich text (unbalanced groups, nesting deeper than 1000).
void read(const QByteArray& bytes, QTextDocument& document);

} // namespace morphlane::RtfReader
