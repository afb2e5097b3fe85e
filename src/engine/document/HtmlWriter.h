#pragma once
// Writes a Qt text document as an HTML page whose structure other programs understand: headings, emphasis,
// lists and tables as elements, sizes and colours as inline styles.

#include <QByteArray>

class QTextDocument;

namespace morphlane::HtmlWriter {

/// The page in UTF-8.
QByteArray write(const QTextDocument& document);

} // namespace morphlane::HtmlWriter
