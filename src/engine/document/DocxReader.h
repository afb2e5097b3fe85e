#pragma once
// Reads an Office Open XML word-processing package into a Qt text document.

class QTextDocument;

namespace morphlane {
class ZipPackage;
}

namespace morphlane::DocxReader {

/// Whether `package` holds a word-processing document.
bool recognises(const ZipPackage& package);

/// Fills `document` with the package's main text: paragraphs, headings, bold, italic, underline,
/// strike-through, sizes, colours, lists and tables. Throws std::runtime_error (or ConvertError) when the
/// package is damaged, too large once inflated, or its XML is malformed or declares a DTD.
void read(ZipPackage& package, QTextDocument& document);

} // namespace morphlane::DocxReader
