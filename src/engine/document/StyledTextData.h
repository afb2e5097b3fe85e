#pragma once
// The engine's view inside StyledText: the Qt text document it wraps.

#include "engine/DocumentConverter.h"

#include <QTextDocument>

namespace morphlane {

struct StyledText::Data {
    QTextDocument document;
};

namespace DocumentConverter {

/// renderPDF for a document of the caller's that may be laid out in place (its layout is changed), without
/// the copy the StyledText form makes.
std::filesystem::path renderPDF(QTextDocument& document, const std::filesystem::path& out);

} // namespace DocumentConverter

} // namespace morphlane
