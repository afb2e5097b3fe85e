#pragma once
// Reads an OpenDocument text package into a Qt text document.

#include <QByteArray>

class QTextDocument;

namespace morphlane::OdtReader {

/// Whether `bytes` are a zip package of an OpenDocument text.
bool recognises(const QByteArray& bytes);

/// Fills `document` with the package's text: paragraphs, headings, bold, italic, underline,
/// strike-through, sizes, colours, lists and tables. Throws std::runtime_error when the package is
/// damaged, too large once inflated, or its XML is malformed or declares a DTD.
void read(const QByteArray& bytes, QTextDocument& document);

} // namespace morphlane::OdtReader
