// The PDF module's table of entry points (core/Kinds.h).
#include "core/Kinds.h"

extern "C" __attribute__((visibility("default"))) const morphlane::kinds::PDFKind* morphlane_pdf_kind()
{
    using namespace morphlane;
    static const kinds::PDFKind table{
        .rotate = &PDFTools::rotate,
        .merge = &Converter::mergePDFs,
        .shrinkPDF = &Compressor::shrinkPDF,
    };
    return &table;
}
