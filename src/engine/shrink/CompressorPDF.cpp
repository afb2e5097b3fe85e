// Compressor::shrinkPDF: the PDF's raster images re-encoded as JPEG, and for the screen scaled to what their
// pages need. The rest of Compressor lives in Compressor.cpp.
#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "image/VipsRuntime.h"
#include "pdf/PDFFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <vector>
#include <vips/vips8>

namespace fs = std::filesystem;

namespace morphlane::Compressor {
namespace {

constexpr int jpegQuality = 70;            // 0.7 on the engine's 0–1 scale
constexpr double screenPixelsPerPoint = 2; // 144 dpi

// Images whose samples would take more are left as they are.
constexpr std::uint64_t maxImageBytes = std::uint64_t(1) << 30;

// Keeps the first `limit` decoded bytes of a stream and drops the rest, so that a stream which inflates far
// beyond its declared size cannot exhaust memory.
class SampleCollector final : public Pipeline {
public:
    explicit SampleCollector(std::size_t limit)
        : Pipeline("image samples", nullptr)
        , m_limit(limit)
    {
        m_data.reserve(limit);
    }
    void write(unsigned char const* data, size_t length) override
    {
        const std::size_t take = std::min(length, m_limit - m_data.size());
        m_data.insert(m_data.end(), data, data + take);
    }
    void finish() override {}
    bool complete() const { return m_data.size() == m_limit; }
    unsigned char* data() { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }

private:
    std::size_t m_limit;
    std::vector<unsigned char> m_data;
};

// Bands of an 8-bit colour space the JPEG encoder takes unchanged: 3 for RGB, 1 for grey, 0 for anything else.
int jpegBands(QPDFObjectHandle colorSpace)
{
    if (colorSpace.isName()) {
        const std::string name = colorSpace.getName();
        if (name == "/DeviceRGB")
            return 3;
        if (name == "/DeviceGray")
            return 1;
        return 0;
    }
    if (!colorSpace.isArray() || colorSpace.getArrayNItems() < 2 || !colorSpace.getArrayItem(0).isName())
        return 0;
    const std::string family = colorSpace.getArrayItem(0).getName();
    if (family == "/CalRGB")
        return 3;
    if (family == "/CalGray")
        return 1;
    if (family == "/ICCBased") {
        QPDFObjectHandle profile = colorSpace.getArrayItem(1);
        if (!profile.isStream())
            return 0;
        int components = 0;
        if (!profile.getDict().getKey("/N").getValueAsInt(components))
            return 0;
        return components == 3 || components == 1 ? components : 0;
    }
    return 0;
}

// The longest side in pixels an image needs on its page at screen resolution.
double screenSide(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    double longSide = std::max(std::fabs(box.urx - box.llx), std::fabs(box.ury - box.lly));
    if (!std::isfinite(longSide) || longSide <= 0)
        longSide = 792; // a US Letter page, when the box is missing or broken
    return longSide * screenPixelsPerPoint;
}

struct ImageLimits {
    // Largest side each page-reachable image needs; an image on several pages gets the largest page's need.
    std::map<QPDFObjGen, double> maxSide;
    double largestPage = 0;
};

ImageLimits screenLimits(QPDF& pdf)
{
    ImageLimits limits;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const double side = screenSide(page);
        limits.largestPage = std::max(limits.largestPage, side);
        page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
            double& limit = limits.maxSide[image.getObjGen()];
            limit = std::max(limit, side);
        });
    }
    return limits;
}

// Images used as the transparency of another image keep their exact values.
std::set<QPDFObjGen> maskImages(const std::vector<QPDFObjectHandle>& objects)
{
    std::set<QPDFObjGen> masks;
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dict = object.getDict();
        for (const char* key : {"/SMask", "/Mask"}) {
            QPDFObjectHandle mask = dict.getKey(key);
            if (mask.isStream())
                masks.insert(mask.getObjGen());
        }
    }
    return masks;
}

// Re-encodes one image as JPEG (scaled to `maxSide` when given) when it is an 8-bit RGB or grey picture and the
// JPEG is smaller than what is stored now. Any other image, and one whose data cannot be decoded or encoded,
// stays as it is.
void recompress(QPDFObjectHandle image, std::optional<double> maxSide)
{
    QPDFObjectHandle dict = image.getDict();
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return;
    if (dict.getKey("/Mask").isArray()) // colour-key masking needs exact sample values
        return;
    int bits = 0, width = 0, height = 0;
    if (!dict.getKey("/BitsPerComponent").getValueAsInt(bits) || bits != 8)
        return;
    if (!dict.getKey("/Width").getValueAsInt(width) || !dict.getKey("/Height").getValueAsInt(height) || width <= 0 ||
        height <= 0)
        return;
    const int bands = jpegBands(dict.getKey("/ColorSpace"));
    if (bands == 0)
        return;

    const std::uint64_t expected = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bands);
    if (expected > maxImageBytes)
        return;
    SampleCollector samples(static_cast<std::size_t>(expected));
    try {
        if (!image.pipeStreamData(&samples, nullptr, 0, qpdf_dl_all, true, false) || !samples.complete())
            return;
    } catch (const std::exception&) {
        return; // a filter qpdf cannot decode (JPEG 2000, JBIG2) or damaged data
    }
    const std::size_t stored = image.getRawStreamData()->getSize();

    std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(nullptr, [](VipsBlob* b) { vips_area_unref(VIPS_AREA(b)); });
    int newWidth = width, newHeight = height;
    try {
        vips::VImage picture =
            vips::VImage::new_from_memory(samples.data(), samples.size(), width, height, bands, VIPS_FORMAT_UCHAR);
        picture = picture.copy(vips::VImage::option()->set("interpretation", bands == 3 ? VIPS_INTERPRETATION_sRGB
                                                                                        : VIPS_INTERPRETATION_B_W));
        if (maxSide && std::max(width, height) > *maxSide)
            picture = picture.resize(*maxSide / std::max(width, height));
        blob.reset(picture.jpegsave_buffer(
            vips::VImage::option()->set("Q", jpegQuality)->set("strip", true)->set("optimize_coding", true)));
        newWidth = picture.width();
        newHeight = picture.height();
    } catch (const vips::VError&) {
        return; // the image stays as it is
    }
    std::size_t size = 0;
    const void* data = vips_blob_get(blob.get(), &size);
    if (size >= stored)
        return;

    auto buffer = std::make_shared<Buffer>(size);
    std::copy_n(static_cast<const unsigned char*>(data), size, buffer->getBuffer());
    image.replaceStreamData(buffer, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(newWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(newHeight));
}

} // namespace

fs::path shrinkPDF(const fs::path& source, CompressionLevel level, const fs::path& out)
{
    auto pdf = PDFFile::open(source, "Couldn't open this PDF", "This PDF is password protected");
    ensureVips();

    const bool forScreen = level != CompressionLevel::light;
    ImageLimits limits;
    if (forScreen)
        limits = screenLimits(*pdf);

    const std::vector<QPDFObjectHandle> objects = pdf->getAllObjects();
    const std::set<QPDFObjGen> masks = maskImages(objects);
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image") ||
            masks.count(object.getObjGen()))
            continue;
        std::optional<double> maxSide;
        if (forScreen) {
            const auto found = limits.maxSide.find(object.getObjGen());
            maxSide = found != limits.maxSide.end() ? found->second : limits.largestPage;
            if (*maxSide <= 0)
                maxSide.reset();
        }
        recompress(object, maxSide);
    }

    return PDFFile::write(*pdf, out, [](QPDFWriter& writer) { writer.setObjectStreamMode(qpdf_o_generate); });
}

} // namespace morphlane::Compressor
