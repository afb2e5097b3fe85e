#include "engine/PDFTools.h"

#include "core/PathNames.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "pdf/PDFFile.h"

#include <cmath>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>

namespace fs = std::filesystem;

namespace morphlane::PDFTools {
namespace {

// The rotation a reader applies to the page: its own /Rotate or the nearest ancestor's, in clockwise degrees
// 0, 90, 180 or 270. A value that is not a multiple of 90 counts as 0, as readers treat it.
int effectiveRotation(QPDFObjectHandle page)
{
    std::set<QPDFObjGen> visited; // a page tree with a cycle must not loop
    for (QPDFObjectHandle node = page; node.isDictionary(); node = node.getKey("/Parent")) {
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second)
            break;
        QPDFObjectHandle value = node.getKey("/Rotate");
        if (!value.isNumber())
            continue;
        const double degrees = value.getNumericValue();
        if (!std::isfinite(degrees) || std::fmod(degrees, 90.0) != 0.0 || std::fabs(degrees) > 1e9)
            return 0;
        return ((static_cast<int>(degrees) % 360) + 360) % 360;
    }
    return 0;
}

} // namespace

fs::path rotate(const fs::path& file, RotateOp op, const ConvertOptions& options)
{
    auto pdf = PDFFile::open(file, "Couldn't open this PDF", "This PDF is password protected");

    int angle = 0;
    switch (op) {
    case RotateOp::left: angle = -90; break;
    case RotateOp::right: angle = 90; break;
    case RotateOp::half: angle = 180; break;
    case RotateOp::flip: throw ConvertError("PDFs can't be flipped");
    }

    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        QPDFObjectHandle object = page.getObjectHandle();
        const int rotation = (effectiveRotation(object) + angle + 360) % 360;
        // Set on the page itself even when 0, so an inherited value no longer applies.
        object.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
    }

    return PDFFile::write(*pdf, outputFolder(file, options.outputDir) / (baseName(file) + " (rotated).pdf"));
}

} // namespace morphlane::PDFTools
