// The document module's table of entry points (core/Kinds.h).
#include "core/Kinds.h"

extern "C" __attribute__((visibility("default"))) const morphlane::kinds::DocumentKind* morphlane_document_kind()
{
    using namespace morphlane;
    static const kinds::DocumentKind table{
        .convert = &DocumentConverter::convert,
    };
    return &table;
}
