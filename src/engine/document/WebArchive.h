#pragma once
// Reads a saved web page (a web archive: a binary property list around the page's HTML) into a Qt text document.

#include <QByteArray>

class QTextDocument;

namespace morphlane::WebArchive {

/// Whether `bytes` are a binary property list, the container of web archives.
bool recognises(const QByteArray& bytes);

/// Fills `document` with the archive's main page, its HTML decoded with the archive's text encoding name
/// (UTF-8 when it names none or one this reader does not know), its relative addresses resolved against the
/// page's own; the pictures saved with the page become the document's image resources under their addresses.
/// Frames are left out. Throws std::runtime_error when the property list is damaged or holds no main page.
void read(const QByteArray& bytes, QTextDocument& document);

} // namespace morphlane::WebArchive
