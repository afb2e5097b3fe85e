// Document work: DOCX files laid out into PDF pages (the project's own and one made by pandoc) against LibreOffice
// where it is installed; then each hostile document of the tests converted to PDF (refused or whole), which must
// stay far below two seconds. Every run is a process of its own (the engine's in morphlane_document_engine).
#include "Bench.h"
#include "Measure.h"

#include "HostileDocuments.h"
#include "document/DocxWriter.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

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

// About `words` words of Markdown as a writer's report holds them: headings on three levels, paragraphs with
// emphasis, strong words and code, bulleted and numbered lists, and tables. Always the same text.
std::string reportMarkdown(int words)
{
    static const char* const vocabulary[] = {
        "system",  "measure", "report",  "quarter", "budget",   "design",   "review", "market", "growth", "sample",
        "figure",  "method",  "result",  "process", "customer", "service",  "change", "policy", "region", "average",
        "project", "support", "network", "storage", "release",  "schedule", "team",   "period", "survey", "outcome",
        "a",       "the",     "of",      "and",     "to",       "in",       "with",   "for",    "on",     "by"};
    std::uint32_t state = 2463534242u; // xorshift: the same text on every run
    const auto next = [&](std::uint32_t range) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % range;
    };
    int written = 0;
    const auto sentence = [&](int length, bool styled) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            std::string word = vocabulary[next(std::size(vocabulary))];
            if (i == 0)
                word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            else if (styled && next(12) == 0)
                word = "*" + word + "*";
            else if (styled && next(25) == 0)
                word = "**" + word + "**";
            else if (styled && next(60) == 0)
                word = "`" + word + "`";
            text += (i ? " " : "") + word;
        }
        written += length;
        return text + ".";
    };
    std::string md;
    for (int chapter = 1; written < words; ++chapter) {
        md += "# Chapter " + std::to_string(chapter) + ": " + sentence(4, false) + "\n\n";
        for (int section = 1; section <= 4 && written < words; ++section) {
            md += "## " + std::to_string(chapter) + "." + std::to_string(section) + " " + sentence(3, false) + "\n\n";
            for (int p = 0; p < 4; ++p) {
                for (int s = 0; s < 5; ++s)
                    md += sentence(8 + static_cast<int>(next(12)), true) + " ";
                md += "\n\n";
            }
            switch (section) {
            case 1:
                for (int item = 0; item < 6; ++item)
                    md += "- " + sentence(6 + static_cast<int>(next(10)), true) + "\n";
                md += "\n";
                break;
            case 2:
                for (int item = 1; item <= 5; ++item)
                    md += std::to_string(item) + ". " + sentence(8 + static_cast<int>(next(10)), true) + "\n";
                md += "\n";
                break;
            case 3:
                md += "| Item | Region | Quarter | Amount |\n|---|---|---:|---:|\n";
                for (int r = 0; r < 8; ++r)
                    md += "| " + sentence(3, false) + " | " + sentence(2, false) + " | Q" +
                          std::to_string(next(4) + 1) + " | " + std::to_string(next(90000) + 1000) + " |\n";
                md += "\n";
                written += 8 * 2;
                break;
            default: md += "### Notes\n\n" + sentence(20, true) + "\n\n"; break;
            }
        }
    }
    return md;
}

int pageCount(const fs::path& pdf)
{
    QPDF reader;
    reader.setSuppressWarnings(true);
    reader.processFile(pdf.c_str());
    return static_cast<int>(reader.getAllPages().size());
}

// The engine and LibreOffice laying out one document, taking turns; the page counts of both go into the row.
Row againstLibreOffice(const std::string& what, const fs::path& docx, const fs::path& dir)
{
    const std::string engine = besideThisProgram("morphlane_document_engine");
    const fs::path ours = dir / "ours.pdf";
    const auto ourRun = [&] {
        fs::remove(ours);
        return measure({engine, docx.string(), ours.string()});
    };
    std::string office;
    for (const char* name : {"soffice", "libreoffice"}) {
        if (haveTool(name)) {
            office = name;
            break;
        }
    }
    if (office.empty()) {
        const Measure measured = best(3, ourRun);
        Row result = row(what + " (" + std::to_string(pageCount(ours)) + " pages)",
                         "soffice --headless --convert-to pdf", measured, measured);
        result.theirs = result.theirsMiB = 0;
        return result;
    }
    // A profile of its own, made before the timed runs (as a user's exists): a LibreOffice already running
    // with the default profile would otherwise take the work over.
    const fs::path profile = dir / "office-profile"; // a file URL: no characters that need escaping
    const fs::path theirs = dir / "theirs";
    const auto officeRun = [&] {
        fs::remove_all(theirs);
        return measure({office, "-env:UserInstallation=file://" + profile.string(), "--headless", "--convert-to", "pdf",
                        "--outdir", theirs.string(), docx.string()});
    };
    officeRun();
    const auto [ourBest, officeBest] = sideBySide(3, ourRun, officeRun);
    const int ourPages = ourBest.ok() ? pageCount(ours) : 0;
    const int theirPages = officeBest.ok() ? pageCount(theirs / (docx.stem().string() + ".pdf")) : 0;
    return row(what + " (" + std::to_string(ourPages) + " pages; LibreOffice " + std::to_string(theirPages) + ")",
               "soffice --headless --convert-to pdf", ourBest, officeBest);
}

std::vector<Row> run(const fs::path& dir)
{
    std::vector<Row> rows;
    writeReport(dir / "report.docx");
    rows.push_back(againstLibreOffice("DOCX of 128 sections to PDF", dir / "report.docx", dir));

    if (haveTool("pandoc")) {
        const fs::path markdown = dir / "long report.md";
        QFile out(QString::fromStdString(markdown.string()));
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::fromStdString(reportMarkdown(40'000))) < 0)
            throw std::runtime_error("cannot write the Markdown report");
        out.close();
        runTool("pandoc -f markdown -t docx -o " + quote((dir / "long report.docx").string()) + " " +
                quote(markdown.string()));
        rows.push_back(againstLibreOffice("pandoc DOCX of 40,000 words to PDF", dir / "long report.docx", dir));
    } else {
        rows.push_back({"pandoc DOCX of 40,000 words to PDF", "skipped: pandoc is not installed", 0, -1});
    }

    // Each hostile document, refused or converted whole, as a process of its own.
    const std::string engine = besideThisProgram("morphlane_document_engine");
    for (const test::HostileDocument& hostile : test::hostileDocuments()) {
        const fs::path file = dir / hostile.name;
        const fs::path pdf = dir / "hostile.pdf";
        hostile.write(file);
        Measure fastest;
        for (int i = 0; i < 3; ++i) {
            fs::remove(pdf);
            const Measure measured = measure({engine, file.string(), pdf.string()});
            if (i == 0 || measured.seconds < fastest.seconds)
                fastest.seconds = measured.seconds;
            fastest.peakMiB = std::max(fastest.peakMiB, measured.peakMiB);
            fastest.status = measured.status;
        }
        std::string outcome = fastest.status == 0   ? "PDF of " + std::to_string(pageCount(pdf)) + " pages"
                              : fastest.status == 3 ? "refused"
                                                    : "failed (exit " + std::to_string(fastest.status) + ")";
        const auto bytes = fs::file_size(file);
        const std::string size =
            bytes < 10'000 ? std::to_string(bytes) + " bytes" : std::to_string(bytes / 1000) + " KB";
        Row result{hostile.recipe + " (" + size + ") to PDF", outcome, fastest.seconds, -1};
        result.oursMiB = fastest.peakMiB;
        result.load = loadAverage();
        rows.push_back(result);
        fs::remove(file);
    }
    return rows;
}

const bool registered = registerBenchmark({"document", run});

} // namespace
} // namespace morphlane::bench
