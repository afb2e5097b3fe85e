// Document work: a 100-page DOCX laid out into PDF pages, against LibreOffice where it is installed; then each
// hostile document of the tests converted to PDF (refused or whole), which must stay far below two seconds.
#include "Bench.h"

#include "HostileDocuments.h"
#include "document/DocxWriter.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"
#include "engine/OutputFormat.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <qpdf/QPDF.hh>

#include <cstdio>

namespace fs = std::filesystem;

namespace morphlane::bench {
namespace {

// A report of headings and paragraphs long enough for about 100 US Letter pages (128 sections).
void writeReport(const fs::path& file)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    const QString paragraph = QStringLiteral(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
        "ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore.");
    for (int section = 1; section <= 128; ++section) {
        QTextCharFormat heading;
        heading.setFontWeight(QFont::Bold);
        heading.setFontPointSize(18);
        cursor.insertText(QStringLiteral("Section %1").arg(section), heading);
        cursor.insertBlock();
        for (int p = 0; p < 9; ++p) {
            cursor.insertText(paragraph, QTextCharFormat());
            cursor.insertBlock();
        }
    }
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(DocxWriter::write(document)) < 0)
        throw std::runtime_error("cannot write the report");
}

int pageCount(const fs::path& pdf)
{
    QPDF reader;
    reader.setSuppressWarnings(true);
    reader.processFile(pdf.c_str());
    return static_cast<int>(reader.getAllPages().size());
}

std::vector<Row> run(const fs::path& dir)
{
    writeReport(dir / "report.docx");
    const fs::path ours = dir / "ours.pdf";
    const fs::path theirs = dir / "theirs";
    Row row{"DOCX to PDF", "soffice --headless --convert-to pdf", 0, 0};
    row.ours = bestOf(
        3, [&] { DocumentConverter::convert(dir / "report.docx", OutputFormat::pdf, ours); },
        [&] { fs::remove(ours); });
    const int pages = pageCount(ours);
    std::fprintf(stderr, "document: %d pages, %.1f pages per second\n", pages, pages / row.ours);
    row.work = "DOCX to PDF (" + std::to_string(pages) + " pages)";
    for (const char* office : {"soffice", "libreoffice"}) {
        if (!haveTool(office))
            continue;
        row.theirs = bestOf(
            3,
            [&] {
                runTool(std::string(office) + " --headless --convert-to pdf --outdir " + quote(theirs.string()) + " " +
                        quote((dir / "report.docx").string()));
            },
            [&] { fs::remove_all(theirs); });
        break;
    }
    std::vector<Row> rows = {row};
    for (const test::HostileDocument& hostile : test::hostileDocuments()) {
        const fs::path file = dir / hostile.name;
        const fs::path out = dir / "hostile.pdf";
        hostile.write(file);
        std::string outcome;
        const double seconds = bestOf(
            3,
            [&] {
                try {
                    DocumentConverter::convert(file, OutputFormat::pdf, out);
                    outcome = "PDF of " + std::to_string(pageCount(out)) + " pages";
                } catch (const ConvertError& error) {
                    outcome = std::string("refused: ") + error.what();
                }
            },
            [&] { fs::remove(out); });
        const auto bytes = fs::file_size(file);
        const std::string size =
            bytes < 10'000 ? std::to_string(bytes) + " bytes" : std::to_string(bytes / 1000) + " KB";
        rows.push_back({hostile.recipe + " (" + size + ") to PDF", outcome, seconds, -1});
        fs::remove(file);
    }
    return rows;
}

const bool registered = registerBenchmark({"document", run});

} // namespace
} // namespace morphlane::bench
