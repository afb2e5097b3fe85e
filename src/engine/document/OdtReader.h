#pragma once
// Reads an OpenDocument text package into a Qt text document.

class QTextDocument;

namespace morphlane {
class ZipPackage;
}

namespace morphlane::OdtReader {

/// Whether `package` is an OpenDocument text.
bool recognises(ZipPackage& package);

/// Fills `document` with the package's text: paragraphs, headings, bold, italic, underline,
/// strike-through, sizes, colours, lists and tables. Throws std::runtime_error when the package is
/// damaged, too large once inflated, or its XML is malformed or declares a DTD.
void read(ZipPackage& package, QTextDocument& document);

} // namespace morphlane::OdtReader
