#include "ImageFixtures.h"

#include "image/VipsRuntime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::test {

VImage markedPicture(int width, int height)
{
    ensureVips();
    const VImage x = VImage::xyz(width, height)[0];
    const VImage y = VImage::xyz(width, height)[1];
    const VImage top = y < std::max(1, height / 10);
    const VImage left = x < std::max(1, width / 10);
    VImage picture = VImage::black(width, height, VImage::option()->set("bands", 3)) + std::vector<double>{20, 40, 220};
    picture = left.ifthenelse(std::vector<double>{20, 200, 30}, picture);
    picture = top.ifthenelse(std::vector<double>{230, 20, 20}, picture);
    return picture.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void writeMarkedJpeg(const fs::path& file, int width, int height, int orientation, bool cameraAndGps)
{
    VImage image = markedPicture(width, height).copy();
    image.set(VIPS_META_ORIENTATION, orientation);
    if (cameraAndGps) {
        image.set("exif-ifd0-Make", "TestCam");
        image.set("exif-ifd2-DateTimeOriginal", "2024:01:02 03:04:05");
        image.set("exif-ifd3-GPSLatitudeRef", "N");
        image.set("exif-ifd3-GPSLatitude", "48/1 51/1 2972/100");
    }
    image.jpegsave(file.c_str(), VImage::option()->set("Q", 92));
}

VImage halfTransparent(int width, int height)
{
    ensureVips();
    const VImage x = VImage::xyz(width, height)[0];
    const VImage right = x >= width / 2;
    const VImage colour = right.ifthenelse(std::vector<double>{0, 200, 0}, std::vector<double>{255, 0, 0});
    const VImage alpha = right.ifthenelse(255, 0);
    return colour.bandjoin(alpha)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage squareOnWhite(int size, int margin)
{
    ensureVips();
    const VImage white = VImage::black(size, size, VImage::option()->set("bands", 3)) + 255;
    const VImage square = VImage::black(size - 2 * margin, size - 2 * margin, VImage::option()->set("bands", 3));
    return white.insert(square, margin, margin)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void save(const VImage& image, const fs::path& file)
{
    image.write_to_file(file.c_str());
}

VImage load(const fs::path& file)
{
    ensureVips();
    return VImage::new_from_file(file.c_str(), VImage::option()->set("access", VIPS_ACCESS_RANDOM)).copy_memory();
}

std::vector<double> pixel(const VImage& image, int x, int y)
{
    return image.getpoint(x, y);
}

bool near(const std::vector<double>& pixel, const std::vector<double>& colour, double tolerance)
{
    if (pixel.size() < colour.size())
        return false;
    for (std::size_t i = 0; i < colour.size(); ++i)
        if (std::abs(pixel[i] - colour[i]) > tolerance)
            return false;
    return true;
}

std::string exifField(const VImage& image, const std::string& name)
{
    if (image.get_typeof(name.c_str()) == 0)
        return {};
    return image.get_string(name.c_str());
}

std::vector<std::string> fileNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& type, const std::string& data)
{
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

} // namespace

std::string pngClaiming(unsigned width, unsigned height)
{
    const std::string header = bigEndian(width) + bigEndian(height) + std::string{8, 2, 0, 0, 0};
    // A zlib stream of a few zero bytes: far less data than the header promises.
    const std::string idat("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
}

} // namespace morphlane::test
