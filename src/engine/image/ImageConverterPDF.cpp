// Images as PDF pages: every image read and encoded first, then one page per image written with qpdf.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4 // qpdf: std::shared_ptr throughout, no PointerHolder
#endif
#include "engine/ImageConverter.h"

#include "engine/ConvertError.h"
#include "image/ImageConverterDetail.h"
#include "image/ImageLimits.h"
#include "image/VipsRuntime.h"
#include "pdf/PDFFile.h"

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::ImageConverter {
namespace {

double dpi(double pixelsPerMm)
{
    return pixelsPerMm > 0 && pixelsPerMm != 1.0 ? pixelsPerMm * 25.4 : 72.0;
}

// One image ready to become a page: its stream data already encoded, so writing needs no further input.
struct PageImage {
    int width = 0; // stored pixels
    int height = 0;
    int orientation = 1;  // how the stored pixels are turned (EXIF values 1 to 8)
    double pageWidth = 0; // points
    double pageHeight = 0;
    int components = 3;
    std::string data; // DCT data of a JPEG file, or Flate-compressed pixels
    bool dct = false;
    std::string alpha; // Flate-compressed soft mask, when the image has alpha
    std::string icc;   // the colour profile, when the image carries one that fits its components
};

std::string readWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        throw std::runtime_error("read failed");
    return bytes;
}

std::string iccProfile(const VImage& image)
{
    if (image.get_typeof(VIPS_META_ICC_NAME) == 0)
        return {};
    std::size_t length = 0;
    const void* blob = image.get_blob(VIPS_META_ICC_NAME, &length);
    return std::string(static_cast<const char*>(blob), length);
}

// Whether the profile's colour space matches the number of components (bytes 16–19 of an ICC header).
bool profileFits(const std::string& icc, int components)
{
    if (icc.size() < 128)
        return false;
    const std::string space = icc.substr(16, 4);
    return (components == 3 && space == "RGB ") || (components == 1 && space == "GRAY");
}

// Compresses the decoded pixels strip by strip: colour into `colour`; the last band into `alpha` when asked for
// and when it is not entirely opaque.
void deflatePixels(const VImage& image, std::string& colour, std::string* alpha)
{
    Pl_String colourSink("colour", nullptr, colour);
    Pl_Flate colourFlate("colour flate", &colourSink, Pl_Flate::a_deflate);
    std::string alphaBytes;
    Pl_String alphaSink("alpha", nullptr, alphaBytes);
    Pl_Flate alphaFlate("alpha flate", &alphaSink, Pl_Flate::a_deflate);

    const int width = image.width();
    const int bands = image.bands();
    const int colourBands = alpha ? bands - 1 : bands;
    std::vector<unsigned char> colourRow(std::size_t(width) * std::size_t(colourBands));
    std::vector<unsigned char> alphaRow(static_cast<std::size_t>(width));
    bool opaque = true;
    vips::VRegion region = vips::VRegion::new_from_image(image);
    constexpr int strip = 64;
    for (int top = 0; top < image.height(); top += strip) {
        const int rows = std::min(strip, image.height() - top);
        region.prepare(0, top, width, rows);
        for (int y = top; y < top + rows; ++y) {
            const unsigned char* p = region.addr(0, y);
            if (!alpha) {
                colourFlate.write(p, std::size_t(width) * std::size_t(bands));
                continue;
            }
            for (int x = 0; x < width; ++x) {
                std::memcpy(&colourRow[std::size_t(x) * colourBands], p + std::size_t(x) * bands, colourBands);
                alphaRow[std::size_t(x)] = p[std::size_t(x) * bands + colourBands];
            }
            colourFlate.write(colourRow.data(), colourRow.size());
            alphaFlate.write(alphaRow.data(), alphaRow.size());
            opaque = opaque && std::all_of(alphaRow.begin(), alphaRow.end(), [](unsigned char a) { return a == 255; });
        }
    }
    colourFlate.finish();
    alphaFlate.finish();
    if (alpha && !opaque) // a mask that hides nothing is left out
        *alpha = std::move(alphaBytes);
}

PageImage readPageImage(const fs::path& file)
{
    PageImage page;
    const VImage header = openSource(file);
    std::string loader;
    if (header.get_typeof(VIPS_META_LOADER) != 0)
        loader = header.get_string(VIPS_META_LOADER);
    const bool jpeg = loader.rfind("jpegload", 0) == 0 && header.coding() == VIPS_CODING_NONE &&
                      header.format() == VIPS_FORMAT_UCHAR && (header.bands() == 1 || header.bands() == 3);
    double xres = header.xres();
    double yres = header.yres();
    if (jpeg) {
        // The file's own DCT data goes in unchanged; the page turns it upright.
        page.dct = true;
        page.width = header.width();
        page.height = header.height();
        page.components = header.bands();
        page.orientation = vips_image_get_orientation(header.get_image());
        page.icc = iccProfile(header);
        page.data = readWholeFile(file);
    } else {
        VImage image = open(file, false, mustBeComplete(header)).autorot();
        image = deviceImage(image);
        page.width = image.width();
        page.height = image.height();
        const bool hasAlpha = image.has_alpha();
        page.components = hasAlpha ? image.bands() - 1 : image.bands();
        page.icc = iccProfile(image);
        deflatePixels(image, page.data, hasAlpha ? &page.alpha : nullptr);
        xres = image.xres();
        yres = image.yres();
    }
    if (!profileFits(page.icc, page.components))
        page.icc.clear();
    const bool turned = page.orientation >= 5;
    const double w = double(turned ? page.height : page.width);
    const double h = double(turned ? page.width : page.height);
    page.pageWidth = w * 72.0 / dpi(turned ? yres : xres);
    page.pageHeight = h * 72.0 / dpi(turned ? xres : yres);
    return page;
}

// The content-stream matrix that draws the stored image upright on a page of the given size. The image
// space is the unit square with the stored picture's top-left corner at (0, 1).
std::array<double, 6> placement(int orientation, double pageWidth, double pageHeight)
{
    struct Corner {
        double x, y;
    };
    // Where the stored top-left, top-right and bottom-left corners appear, in the page's unit square.
    static constexpr Corner table[8][3] = {
        {{0, 1}, {1, 1}, {0, 0}}, // 1 as stored
        {{1, 1}, {0, 1}, {1, 0}}, // 2 mirrored
        {{1, 0}, {0, 0}, {1, 1}}, // 3 half turn
        {{0, 0}, {1, 0}, {0, 1}}, // 4 upside down mirror
        {{0, 1}, {0, 0}, {1, 1}}, // 5 transposed
        {{1, 1}, {1, 0}, {0, 1}}, // 6 quarter turn clockwise
        {{1, 0}, {1, 1}, {0, 0}}, // 7 transversed
        {{0, 0}, {0, 1}, {1, 0}}, // 8 quarter turn anticlockwise
    };
    const Corner* c = table[std::clamp(orientation, 1, 8) - 1];
    const Corner tl = c[0], tr = c[1], bl = c[2];
    const Corner br{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
    return {(br.x - bl.x) * pageWidth,  (br.y - bl.y) * pageHeight, (tl.x - bl.x) * pageWidth,
            (tl.y - bl.y) * pageHeight, bl.x * pageWidth,           bl.y * pageHeight};
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

QPDFObjectHandle colourSpace(QPDF& pdf, const PageImage& image)
{
    const char* device = image.components == 1 ? "/DeviceGray" : "/DeviceRGB";
    if (image.icc.empty())
        return QPDFObjectHandle::newName(device);
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, image.icc);
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(image.components));
    profile.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName(device));
    QPDFObjectHandle space = QPDFObjectHandle::newArray();
    space.appendItem(QPDFObjectHandle::newName("/ICCBased"));
    space.appendItem(profile);
    return space;
}

QPDFObjectHandle imageStream(QPDF& pdf, int width, int height, QPDFObjectHandle space, const std::string& data,
                             const char* filter)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(data, QPDFObjectHandle::newName(filter), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", space);
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return stream;
}

void addPage(QPDF& pdf, QPDFPageDocumentHelper& pages, const PageImage& image)
{
    QPDFObjectHandle xobject = imageStream(pdf, image.width, image.height, colourSpace(pdf, image), image.data,
                                           image.dct ? "/DCTDecode" : "/FlateDecode");
    if (!image.alpha.empty())
        xobject.getDict().replaceKey("/SMask", imageStream(pdf, image.width, image.height,
                                                           QPDFObjectHandle::newName("/DeviceGray"), image.alpha,
                                                           "/FlateDecode"));
    const auto m = placement(image.orientation, image.pageWidth, image.pageHeight);
    std::string content = "q";
    for (double v : m)
        content += " " + number(v);
    content += " cm /Im0 Do Q\n";

    QPDFObjectHandle mediaBox = QPDFObjectHandle::newArray();
    for (double v : {0.0, 0.0, image.pageWidth, image.pageHeight})
        mediaBox.appendItem(QPDFObjectHandle::newReal(v, 4));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", xobject);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", mediaBox);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

} // namespace

void makePDF(const std::vector<fs::path>& images, const fs::path& out)
{
    ensureVips();
    // Every image is read and encoded before the first byte is written.
    std::vector<PageImage> pageImages;
    pageImages.reserve(images.size());
    for (const fs::path& file : images) {
        try {
            pageImages.push_back(readPageImage(file));
        } catch (const std::exception&) {
            vips_error_clear();
            throw ConvertError("Couldn't read " + file.filename().string());
        }
    }
    if (pageImages.empty())
        throw ConvertError("Failed to save PDF");
    QPDF pdf;
    try {
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        for (const PageImage& image : pageImages)
            addPage(pdf, pages, image);
    } catch (const std::exception&) {
        throw ConvertError("Failed to save PDF");
    }
    PDFFile::write(pdf, out, [](QPDFWriter& writer) {
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_none); // image data is already encoded; keep it as it is
    });
}

} // namespace morphlane::ImageConverter
