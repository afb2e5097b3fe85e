// The PDF pages module's table of entry points (core/Kinds.h).
#include "core/Kinds.h"

#include "pdf/PDFThumbnail.h"

extern "C" __attribute__((visibility("default"))) const morphlane::kinds::PDFPagesKind* morphlane_pdfpages_kind()
{
    using namespace morphlane;
    static const kinds::PDFPagesKind table{
        .convert = &PDFConverter::convert,
        .thumbnail = &PDFThumbnail::render,
    };
    return &table;
}
