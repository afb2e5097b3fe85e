#pragma once
// Writes a Qt text document as an OpenDocument text package.

#include <QByteArray>

class QTextDocument;

namespace morphlane::OdtWriter {

/// The package's bytes: paragraphs, headings, bold, italic, underline, strike-through, sizes, colours,
/// nested bulleted and numbered lists, tables. Throws std::runtime_error when the package cannot be assembled.
QByteArray write(const QTextDocument& document);

} // namespace morphlane::OdtWriter
