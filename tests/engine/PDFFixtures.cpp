#include "PDFFixtures.h"

#include "TestSupport.h"
#include "image/VipsRuntime.h"

#include <algorithm>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <sstream>
#include <vips/vips8>

namespace fs = std::filesystem;

namespace morphlane::test {
namespace {

std::string flate(const std::vector<std::uint8_t>& data)
{
    Pl_Buffer buffer("fixture");
    Pl_Flate deflate("fixture", &buffer, Pl_Flate::a_deflate);
    deflate.write(data.data(), data.size());
    deflate.finish();
    auto result = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(result->getBuffer()), result->getSize());
}

std::string jpeg(const FixtureImage& image)
{
    morphlane::ensureVips();
    const int bands = image.colorSpace == "/DeviceGray" ? 1 : 3;
    vips::VImage picture =
        vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.samples.data()), image.samples.size(),
                                      image.width, image.height, bands, VIPS_FORMAT_UCHAR);
    VipsBlob* blob = picture.jpegsave_buffer(vips::VImage::option()->set("Q", image.jpegQuality));
    std::size_t size = 0;
    const char* data = static_cast<const char*>(vips_blob_get(blob, &size));
    std::string bytes(data, size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

QPDFObjectHandle imageStream(QPDF& pdf, const FixtureImage& image)
{
    QPDFObjectHandle stream =
        QPDFObjectHandle::newStream(&pdf, image.jpegQuality > 0 ? jpeg(image) : flate(image.samples));
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dict.replaceKey("/Filter", QPDFObjectHandle::newName(image.jpegQuality > 0 ? "/DCTDecode" : "/FlateDecode"));
    if (image.stencil) {
        dict.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
        return stream;
    }
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(image.bitsPerComponent));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(image.colorSpace));
    if (image.softMask) {
        FixtureImage mask{image.width, image.height, 8, "/DeviceGray", *image.softMask, std::nullopt, false, 0};
        dict.replaceKey("/SMask", imageStream(pdf, mask));
    }
    return stream;
}

std::string escapeText(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

void writePDF(const fs::path& file, const FixturePDF& fixture)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pages(pdf);
    for (const FixturePage& spec : fixture.pages) {
        std::ostringstream content;
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        if (spec.image) {
            xobjects.replaceKey("/Im0", imageStream(pdf, *spec.image));
            content << "q " << spec.width << " 0 0 " << spec.height << " 0 0 cm /Im0 Do Q\n";
        }
        if (spec.marker)
            content << "1 0 0 rg 0 " << spec.height - 100 << " 100 100 re f\n";
        if (!spec.text.empty())
            content << "0 0 0 rg BT /F1 24 Tf 72 " << spec.height - 150 << " Td (" << escapeText(spec.text)
                    << ") Tj ET\n";
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        resources.replaceKey("/XObject", xobjects);

        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        std::ostringstream box;
        box << "[0 0 " << spec.width << " " << spec.height << "]";
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse(box.str()));
        if (!spec.cropBox.empty())
            page.replaceKey("/CropBox", QPDFObjectHandle::parse(spec.cropBox));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
        if (spec.rotate)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*spec.rotate));
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    if (fixture.inheritedRotate)
        pdf.getRoot().getKey("/Pages").replaceKey("/Rotate", QPDFObjectHandle::newInteger(*fixture.inheritedRotate));

    QPDFWriter writer(pdf, file.c_str());
    if (!fixture.userPassword.empty() || !fixture.ownerPassword.empty())
        writer.setR6EncryptionParameters(fixture.userPassword.c_str(), fixture.ownerPassword.c_str(), true, false, true,
                                         true, true, false, qpdf_r3p_full, true);
    writer.write();
}

FixturePage textPage(const std::string& text, std::optional<int> rotate)
{
    FixturePage page;
    page.text = text;
    page.rotate = rotate;
    return page;
}

void writeTextPDF(const fs::path& file, const std::vector<std::string>& pageTexts)
{
    FixturePDF pdf;
    for (const std::string& text : pageTexts)
        pdf.pages.push_back(textPage(text));
    writePDF(file, pdf);
}

void writeLockedPDF(const fs::path& file)
{
    FixturePDF pdf;
    pdf.pages = {textPage("secret")};
    pdf.userPassword = "user";
    pdf.ownerPassword = "owner";
    writePDF(file, pdf);
}

void writeRestrictedPDF(const fs::path& file, const std::string& text)
{
    FixturePDF pdf;
    pdf.pages = {textPage(text)};
    pdf.ownerPassword = "owner";
    writePDF(file, pdf);
}

FixtureImage photoImage(int width, int height, int bands)
{
    FixtureImage image{width, height, 8, bands == 1 ? "/DeviceGray" : "/DeviceRGB", {}, std::nullopt, false, 0};
    image.samples.resize(std::size_t(width) * height * bands);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bands; ++b) {
                const int base = b == 0   ? 255 * x / width
                                 : b == 1 ? 255 * y / height
                                          : 255 * (x + y) / (width + height);
                image.samples[i++] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
            }
    return image;
}

std::string pdfText(const fs::path& file)
{
    std::string output;
    if (runCommand("pdftotext -q " + shellQuote(file.string()) + " -", &output) != 0)
        return "";
    return output;
}

std::vector<int> pdfRotations(const fs::path& file)
{
    std::string output;
    runCommand("pdfinfo -f 1 -l 100000 " + shellQuote(file.string()), &output);
    std::vector<int> rotations;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" rot:");
        if (line.rfind("Page", 0) == 0 && at != std::string::npos)
            rotations.push_back(std::stoi(line.substr(at + 5)));
    }
    return rotations;
}

std::vector<std::pair<double, double>> pdfPageSizes(const fs::path& file)
{
    std::string output;
    runCommand("pdfinfo -f 1 -l 100000 " + shellQuote(file.string()), &output);
    std::vector<std::pair<double, double>> sizes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" size:");
        if (line.rfind("Page", 0) != 0 || at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 6));
        double width = 0, height = 0;
        std::string by;
        if (fields >> width >> by >> height)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

bool qpdfCheck(const fs::path& file, std::string* output)
{
    std::string text;
    const int status = runCommand("qpdf --check " + shellQuote(file.string()), &text);
    if (output)
        *output = text;
    return status == 0;
}

void writeTruncated(const fs::path& file, const fs::path& out, double fraction)
{
    const std::string bytes = readFile(file);
    writeFile(out, bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction)));
}

} // namespace morphlane::test
