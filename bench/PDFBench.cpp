// PDF work against poppler's and qpdf's command-line tools: page images, merging, rotating.
#include "Bench.h"

#include "engine/ConvertOptions.h"
#include "engine/Converter.h"
#include "engine/OutputFormat.h"
#include "engine/PDFConverter.h"
#include "engine/PDFTools.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

namespace fs = std::filesystem;

namespace morphlane::bench {
namespace {

// A US Letter document of `pages` pages of text in columns with a few filled shapes, like a report.
void writeDocument(const fs::path& file, int pages, const std::string& title)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::parse(
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>");
    QPDFPageDocumentHelper helper(pdf);
    for (int p = 1; p <= pages; ++p) {
        std::ostringstream content;
        content << "0.9 0.5 0.2 rg 54 700 504 40 re f 0.2 0.4 0.8 rg 54 80 200 120 re f 0 0 0 rg\n";
        content << "BT /F1 18 Tf 60 712 Td (" << title << " page " << p << ") Tj ET\n";
        for (int line = 0; line < 40; ++line)
            content << "BT /F1 10 Tf 54 " << 680 - line * 12
                    << " Td (Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                       "incididunt ut labore et dolore magna.) Tj ET\n";
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

std::vector<Row> run(const fs::path& dir)
{
    std::vector<Row> rows;

    // 50 pages to PNG at 144 dpi.
    writeDocument(dir / "fifty.pdf", 50, "Fifty");
    const fs::path ours = dir / "ours", theirs = dir / "theirs";
    const auto clean = [&] {
        fs::remove_all(ours);
        fs::remove_all(theirs);
        fs::create_directories(ours);
        fs::create_directories(theirs);
    };
    Row pages{"50-page PDF to PNG pages (144 dpi)", "pdftoppm -r 144 -png", 0, 0};
    pages.ours = bestOf(
        3, [&] { PDFConverter::convert(dir / "fifty.pdf", OutputFormat::png, 0.8, ours, "fifty", {}); }, clean);
    if (haveTool("pdftoppm"))
        pages.theirs = bestOf(
            3,
            [&] {
                runTool("pdftoppm -r 144 -png " + quote((dir / "fifty.pdf").string()) + " " +
                        quote((theirs / "p").string()));
            },
            clean);
    rows.push_back(pages);

    // 20 PDFs of 10 pages merged.
    std::vector<fs::path> parts;
    std::string partList;
    for (int i = 1; i <= 20; ++i) {
        parts.push_back(dir / ("part " + std::to_string(i) + ".pdf"));
        writeDocument(parts.back(), 10, "Part " + std::to_string(i));
        partList += " " + quote(parts.back().string());
    }
    ConvertOptions options;
    options.outputDir = ours;
    Row merge{"merging 20 PDFs of 10 pages", "qpdf --empty --pages … --", 0, 0};
    merge.ours = bestOf(
        3, [&] { Converter::mergePDFs(parts, options); }, clean);
    if (haveTool("qpdf"))
        merge.theirs = bestOf(
            3, [&] { runTool("qpdf --empty --pages" + partList + " -- " + quote((theirs / "merged.pdf").string())); },
            clean);
    rows.push_back(merge);

    // A 200-page PDF turned a quarter.
    writeDocument(dir / "long.pdf", 200, "Long");
    Row rotate{"rotating a 200-page PDF", "qpdf --rotate=+90", 0, 0};
    rotate.ours = bestOf(
        3, [&] { PDFTools::rotate(dir / "long.pdf", RotateOp::right, options); }, clean);
    if (haveTool("qpdf"))
        rotate.theirs = bestOf(
            3,
            [&] {
                runTool("qpdf --rotate=+90 " + quote((dir / "long.pdf").string()) + " " +
                        quote((theirs / "r.pdf").string()));
            },
            clean);
    rows.push_back(rotate);
    return rows;
}

const bool registered = registerBenchmark({"pdf", run});

} // namespace
} // namespace morphlane::bench
