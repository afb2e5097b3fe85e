#include "core/PathNames.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "pdf/FilePool.h"
#include "pdf/PDFFile.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace fs = std::filesystem;

namespace morphlane::Converter {
namespace {

// Enough for the sources of a merge to be read one after another without reopening, few enough to leave the
// process's other work its descriptors.
constexpr std::size_t openFilesAtOnce = 8;

// The file manager's name order: case ignored, digit runs compared by value. Qt compares plainly in the C
// locale, so a process started without a locale sorts as in English.
QCollator nameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

std::vector<fs::path> sortedByName(std::vector<fs::path> files)
{
    const QCollator collator = nameCollator();
    std::stable_sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
        return collator.compare(QString::fromStdString(a.filename().string()),
                                QString::fromStdString(b.filename().string())) < 0;
    });
    return files;
}

} // namespace

fs::path mergePDFs(const std::vector<fs::path>& pdfs, const ConvertOptions& options)
{
    if (pdfs.empty())
        throw ConvertError("No PDFs to merge");

    // Every source stays open as a document until the result is written: its pages' objects are copied into
    // the result now, their stream data only while the result is written, straight from the source's file. So
    // a merge holds the documents' object tables and not their contents, and reads every byte once. The
    // sources share a few file descriptors, so any number of files can be merged.
    struct Source {
        std::string name;
        std::shared_ptr<PooledFile> file;
        std::unique_ptr<QPDF> pdf;
    };
    const auto pool = std::make_shared<FilePool>(openFilesAtOnce);
    std::vector<Source> sources; // outlives the result, whose streams read from them
    QPDF combined;
    combined.setSuppressWarnings(true);
    combined.emptyPDF();
    QPDFPageDocumentHelper combinedPages(combined);
    for (const fs::path& file : sortedByName(pdfs)) {
        Source source{file.filename().string(), nullptr, nullptr};
        const std::string unreadable = "Couldn't open " + source.name;
        try {
            source.file = pool->open(file);
        } catch (const std::exception&) {
            throw ConvertError(unreadable);
        }
        source.pdf = PDFFile::open(source.file, unreadable, source.name + " is password protected");
        try {
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source.pdf).getAllPages())
                combinedPages.addPage(page, false);
        } catch (const std::exception&) {
            throw ConvertError(unreadable);
        }
        sources.push_back(std::move(source));
    }

    // The result is whole only when every source could still be read while writing and is the file it was
    // when opened (qpdf leaves out what it cannot read, with a warning).
    const auto unreadSource = [&]() -> const Source* {
        for (const Source& source : sources) {
            if (source.file->failed() || !source.file->unchanged())
                return &source;
        }
        return nullptr;
    };
    const fs::path out = outputFolder(pdfs.front(), options.outputDir) / "Combined PDFs.pdf";
    try {
        return PDFFile::write(combined, out, {}, [&] { return unreadSource() == nullptr; });
    } catch (const ConvertError&) {
        if (const Source* source = unreadSource())
            throw ConvertError("Couldn't open " + source->name);
        throw;
    }
}

} // namespace morphlane::Converter
