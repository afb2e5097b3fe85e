#pragma once
// Writes a Qt text document as a minimal Office Open XML word-processing package.

#include <QByteArray>

class QTextDocument;

namespace morphlane::DocxWriter {

/// The package's bytes: paragraphs, headings (styles "Heading 1" to "Heading 6"), bold, italic,
/// underline, strike-through, sizes, colours, bulleted and numbered lists, tables. Throws
/// std::runtime_error when the package cannot be assembled.
QByteArray write(const QTextDocument& document);

} // namespace morphlane::DocxWriter
