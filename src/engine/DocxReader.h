#pragma once
// Reads an Office Open XML word-processing package into a Qt text document.

#include <QByteArray>

class QTextDocument;

namespace morphlane::DocxReader {

/// Whether `bytes` are a zip package holding a word-processing document.
bool recognises(const QByteArray& bytes);

/// Fills `document` with the package's main text: paragraphs, headings, bold, italic, underline,
/// strike-through, sizes, colours, lists and tables. Throws std::runtime_error (or ConvertError) when the
/// package is damaged, too large once inflated, or its XML is malformed or declares a DTD.
void read(const QByteArray& bytes, QTextDocument& document);

} // namespace morphlane::DocxReader
