// PDF work against poppler's and qpdf's command-line tools: page images, merging, rotating. Every run is a
// process of its own (the engine's in morphlane_pdf_engine), so that its wall time and peak memory are its own.
#include "Bench.h"
#include "Measure.h"

#include "image/VipsRuntime.h"

#include <vips/vips8>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sstream>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::bench {
namespace {

constexpr int runs = 3;

// A photo to place on pages, as a scan or a camera picture: noise over colour fields, JPEG-compressed.
std::string photoJPEG(int width, int height, int seed)
{
    std::vector<VImage> bands;
    for (int band = 0; band < 3; ++band)
        bands.push_back(VImage::perlin(
            width, height, VImage::option()->set("cell_size", 200)->set("uchar", true)->set("seed", seed * 3 + band)));
    const VImage grain = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 24)) - 128;
    void* bytes = nullptr;
    size_t size = 0;
    (VImage::bandjoin(bands) + grain)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_buffer(".jpg", &bytes, &size, VImage::option()->set("Q", 92));
    std::string jpeg(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return jpeg;
}

// A page of an A4 scan at 300 dpi (2480 × 3508): grainy paper, a photo and lines of dark text, JPEG-compressed
// as scanners store it.
std::string scanJPEG(int seed)
{
    constexpr int width = 2480, height = 3508;
    const VImage paper =
        VImage::gaussnoise(width, height, VImage::option()->set("sigma", 5)->set("mean", 243)).cast(VIPS_FORMAT_UCHAR);
    VImage page = VImage::bandjoin(std::vector<VImage>{paper, paper, paper});
    std::vector<VImage> photo;
    for (int band = 0; band < 3; ++band)
        photo.push_back(VImage::perlin(
            1400, 1000, VImage::option()->set("cell_size", 128)->set("uchar", true)->set("seed", seed * 3 + band)));
    page = page.insert(VImage::bandjoin(photo), 540, 350);
    const VImage text =
        VImage::text("Quarterly report: lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
                     "tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
                     "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.",
                     VImage::option()->set("width", 2000)->set("dpi", 300))
            .replicate(1, 6)
            .embed(300, 1500, width, height);
    page = (text > 100).ifthenelse(std::vector<double>{30, 30, 40}, page);
    if (seed % 2 == 0)
        page = page.rot(VIPS_ANGLE_D180);
    void* bytes = nullptr;
    size_t size = 0;
    page.cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_buffer(".jpg", &bytes, &size, VImage::option()->set("Q", 92));
    std::string jpeg(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return jpeg;
}

// An A4 PDF of the scans, one page each, every page its scan and nothing else.
void writeScans(const fs::path& file, const std::vector<std::string>& scans)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    for (const std::string& scan : scans) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, scan);
        image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508 "
                                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>"));
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/Im1", image);
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.2 841.92] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 595.2 0 0 841.92 0 0 cm /Im1 Do Q\n"));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

// A US Letter document of `pages` pages of text in columns with a few filled shapes, like a report; with
// `photos`, page i also shows photos[i % size] over its lower half.
void writeDocument(const fs::path& file, int pages, const std::string& title,
                   const std::vector<std::string>& photos = {}, int photoWidth = 0, int photoHeight = 0)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    for (int p = 1; p <= pages; ++p) {
        QPDFObjectHandle resources = QPDFObjectHandle::parse(
            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>");
        std::ostringstream content;
        content << "0.9 0.5 0.2 rg 54 700 504 40 re f 0.2 0.4 0.8 rg 54 80 200 120 re f 0 0 0 rg\n";
        content << "BT /F1 18 Tf 60 712 Td (" << title << " page " << p << ") Tj ET\n";
        for (int line = 0; line < 40; ++line)
            content << "BT /F1 10 Tf 54 " << 680 - line * 12
                    << " Td (Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                       "incididunt ut labore et dolore magna.) Tj ET\n";
        if (!photos.empty()) {
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, photos[p % photos.size()]);
            image.replaceDict(QPDFObjectHandle::parse(
                "<< /Type /XObject /Subtype /Image /Width " + std::to_string(photoWidth) + " /Height " +
                std::to_string(photoHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>"));
            resources.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
            resources.getKey("/XObject").replaceKey("/Im1", image);
            content << "q 504 378 0 0 54 40 cm /Im1 Do Q\n";
        }
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

// A folder emptied before each run.
std::function<fs::path()> fresh(const fs::path& folder)
{
    return [folder] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    };
}

// The engine's and the peer's runs of one piece of work, taking turns; a missing peer gives an empty peer column.
Row compare(const std::string& work, const std::string& peerName, const std::string& peerTool,
            const std::function<Measure()>& ours, const std::function<Measure()>& theirs)
{
    if (!haveTool(peerTool)) {
        const Measure engine = best(runs, ours);
        Row result = row(work, peerName, engine, engine);
        result.theirs = 0;
        result.theirsMiB = 0;
        return result;
    }
    const auto [engine, peer] = sideBySide(runs, ours, theirs);
    return row(work, peerName, engine, peer);
}

std::vector<Row> run(const fs::path& dir)
{
    const std::string engine = besideThisProgram("morphlane_pdf_engine");
    const auto ours = fresh(dir / "ours");
    const auto theirs = fresh(dir / "theirs");
    std::vector<Row> rows;

    // What starting each program costs, before any work: the engine's driver loads every library of the PDF
    // side (qpdf, poppler, libvips and what they load); qpdf loads its own library.
    rows.push_back(compare(
        "starting the program, no work", "qpdf --version", "qpdf",
        [&] {
            return measure({engine, "start"});
        },
        [&] {
            return measure({"qpdf", "--version"});
        }));

    // 50 pages to PNG at 144 dpi.
    const fs::path fifty = dir / "fifty.pdf";
    writeDocument(fifty, 50, "Fifty");
    rows.push_back(compare(
        "50-page PDF to PNG pages (144 dpi)", "pdftoppm -r 144 -png", "pdftoppm",
        [&] {
            return measure({engine, "pages", fifty.string(), ours().string()});
        },
        [&] {
            return measure({"pdftoppm", "-r", "144", "-png", fifty.string(), (theirs() / "p").string()});
        }));

    // PDFs merged: 20 of 10 text pages; 100 of about 5 MB each, mostly photos.
    const auto mergeRow = [&](const std::string& work, const std::vector<fs::path>& parts) {
        std::vector<std::string> ourRun = {engine, "merge", ""};
        std::vector<std::string> qpdfRun = {"qpdf", "--empty", "--pages"};
        for (const fs::path& part : parts) {
            ourRun.push_back(part.string());
            qpdfRun.push_back(part.string());
        }
        qpdfRun.push_back("--");
        qpdfRun.push_back("");
        return compare(
            work, "qpdf --empty --pages … --", "qpdf",
            [&] {
                ourRun[2] = ours().string();
                return measure(ourRun);
            },
            [&] {
                qpdfRun.back() = (theirs() / "merged.pdf").string();
                return measure(qpdfRun);
            });
    };
    std::vector<fs::path> parts;
    for (int i = 1; i <= 20; ++i) {
        parts.push_back(dir / ("part " + std::to_string(i) + ".pdf"));
        writeDocument(parts.back(), 10, "Part " + std::to_string(i));
    }
    rows.push_back(mergeRow("merging 20 PDFs of 10 pages", parts));
    for (const fs::path& part : parts)
        fs::remove(part);

    // A 200-page PDF turned a quarter.
    const fs::path longPDF = dir / "long.pdf";
    writeDocument(longPDF, 200, "Long");
    rows.push_back(compare(
        "rotating a 200-page PDF", "qpdf --rotate=+90", "qpdf",
        [&] {
            return measure({engine, "rotate", longPDF.string(), ours().string()});
        },
        [&] {
            return measure({"qpdf", "--rotate=+90", longPDF.string(), (theirs() / "r.pdf").string()});
        }));

    // Two 300-dpi scans shrunk for the screen: the engine's balanced level against Ghostscript's "ebook" setting
    // (150 dpi, JPEG). The sizes of both results go into the row's name.
    ensureVips();
    const fs::path scans = dir / "two scans.pdf";
    writeScans(scans, {scanJPEG(1), scanJPEG(2)});
    Row shrinkRow = compare(
        "shrinking two A4 scans at 300 dpi", "gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook", "gs",
        [&] {
            return measure({engine, "shrink", scans.string(), (ours() / "smaller.pdf").string()});
        },
        [&] {
            return measure({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                            "-sOutputFile=" + (theirs() / "gs.pdf").string(), scans.string()});
        });
    const auto kilobytes = [](const fs::path& folder) {
        std::uintmax_t size = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            size += entry.file_size();
        return std::to_string((size + 512) / 1024) + " KB";
    };
    shrinkRow.work += " (" + std::to_string((fs::file_size(scans) + 512) / 1024) + " KB → " + kilobytes(dir / "ours") +
                      "; gs " + (fs::exists(dir / "theirs") ? kilobytes(dir / "theirs") : std::string("—")) + ")";
    rows.push_back(shrinkRow);
    fs::remove(scans);

    // 100 PDFs of 5 pages with a 1 MB photo each: 500 MB read, and written twice at a time (ours and qpdf's).
    constexpr std::uintmax_t needed = 2'000'000'000;
    if (fs::space(dir).available < needed) {
        rows.push_back({"merging 100 PDFs of 5 MB", "skipped: less than 2 GB free in " + dir.string(), 0, -1});
        return rows;
    }
    constexpr int photoWidth = 1460, photoHeight = 1095;
    ensureVips();
    std::vector<std::string> photos;
    for (int seed = 1; seed <= 5; ++seed)
        photos.push_back(photoJPEG(photoWidth, photoHeight, seed));
    parts.clear();
    for (int i = 1; i <= 100; ++i) {
        parts.push_back(dir / ("scan " + std::to_string(i) + ".pdf"));
        writeDocument(parts.back(), 5, "Scan " + std::to_string(i), photos, photoWidth, photoHeight);
    }
    const auto size = fs::file_size(parts.front());
    rows.push_back(
        mergeRow("merging 100 PDFs of " + std::to_string((size + 500'000) / 1'000'000) + " MB (5 photo pages)", parts));
    return rows;
}

const bool registered = registerBenchmark({"pdf", run});

} // namespace
} // namespace morphlane::bench
