#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morphlane::test {

/// A raster image placed over a whole fixture page.
struct FixtureImage {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;
    std::string colorSpace = "/DeviceRGB";             // or "/DeviceGray", "/DeviceCMYK"
    std::vector<std::uint8_t> samples;                 // stored Flate-compressed
    std::optional<std::vector<std::uint8_t>> softMask; // 8-bit grey alpha of the same size
    bool stencil = false;                              // a 1-bit /ImageMask instead of a picture
    int jpegQuality = 0; // above 0: stored as JPEG (DCTDecode) at this quality instead of Flate
};

struct FixturePage {
    double width = 612;
    double height = 792;
    std::optional<int> rotate; // the page's own /Rotate
    std::string text;          // drawn in Helvetica near the top
    bool marker = false;       // a red 100 × 100 point square in the unrotated top-left corner
    std::optional<FixtureImage> image;
    std::string cropBox; // e.g. "[5 5 5 5]"; none when empty
};

struct FixturePDF {
    std::vector<FixturePage> pages;
    std::optional<int> inheritedRotate; // /Rotate on the page tree's root, inherited by the pages
    std::string userPassword;           // non-empty: needed to open
    std::string ownerPassword;          // non-empty alone: restrictions only
};

/// A US Letter page with `text`, and its own rotation when given.
FixturePage textPage(const std::string& text, std::optional<int> rotate = std::nullopt);

/// Writes a PDF built with qpdf.
void writePDF(const std::filesystem::path& file, const FixturePDF& pdf);

/// One page per text, US Letter.
void writeTextPDF(const std::filesystem::path& file, const std::vector<std::string>& pageTexts);

/// A one-page PDF that needs the user password "user" to open.
void writeLockedPDF(const std::filesystem::path& file);

/// A one-page PDF with `text` that opens without a password but carries an owner password ("owner").
void writeRestrictedPDF(const std::filesystem::path& file, const std::string& text);

/// A smooth colour gradient with mild noise: photo-like, so JPEG beats Flate by far.
FixtureImage photoImage(int width, int height, int bands = 3);

/// The text `pdftotext` (poppler-utils) reads from a PDF; "" when it fails.
std::string pdfText(const std::filesystem::path& file);

/// Page rotations as `pdfinfo` (poppler-utils) reports them, one per page.
std::vector<int> pdfRotations(const std::filesystem::path& file);

/// Page sizes in points (width, height, before rotation) as `pdfinfo` reports them.
std::vector<std::pair<double, double>> pdfPageSizes(const std::filesystem::path& file);

/// Whether `qpdf --check` accepts the file without errors or warnings.
bool qpdfCheck(const std::filesystem::path& file, std::string* output = nullptr);

/// A copy of `file` truncated to `fraction` of its length.
void writeTruncated(const std::filesystem::path& file, const std::filesystem::path& out, double fraction);

} // namespace morphlane::test
