#pragma once
// The engine's view inside StyledText: the Qt text document it wraps.

#include "engine/DocumentConverter.h"

#include <QTextDocument>

namespace morphlane {

struct StyledText::Data {
    QTextDocument document;
};

} // namespace morphlane
