#pragma once
// Reads a Word 97–2003 binary document (an OLE compound file) into a Qt text document.

#include <QByteArray>

class QTextDocument;

namespace morphlane::DocReader {

/// Whether `bytes` are an OLE compound file (the container of Word 97–2003 documents).
bool recognises(const QByteArray& bytes);

/// Fills `document` with the main text's paragraphs and, where the file gives them, bold, italic,
/// underline, strike-through and sizes. Table cells become paragraphs. Throws std::runtime_error when the
/// file is no Word document, is encrypted, or its structures point outside the file.
void read(const QByteArray& bytes, QTextDocument& document);

} // namespace morphlane::DocReader
