#include "core/PathNames.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/ImageConverter.h"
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

fs::path mergeImagesToPDF(const std::vector<fs::path>& images, const ConvertOptions& options)
{
    if (images.empty())
        throw ConvertError("No images to merge");
    return ImageConverter::makePDF(images, outputFolder(images.front(), options.outputDir) / "Combined Images.pdf");
}

fs::path mergePDFs(const std::vector<fs::path>& pdfs, const ConvertOptions& options)
{
    if (pdfs.empty())
        throw ConvertError("No PDFs to merge");

    QPDF combined;
    combined.emptyPDF();
    QPDFPageDocumentHelper combinedPages(combined);
    for (const fs::path& file : sortedByName(pdfs)) {
        const std::string name = file.filename().string();
        const auto source = PDFFile::open(file, "Couldn't open " + name, name + " is password protected");
        // The pages' stream data is copied into the result now, so each source is read (and fails) here and is
        // closed before the next one opens: a merge of any number of files holds one of them open.
        source->setImmediateCopyFrom(true);
        try {
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
                combinedPages.addPage(page, false);
        } catch (const std::exception&) {
            throw ConvertError("Couldn't open " + name);
        }
    }

    return PDFFile::write(combined, outputFolder(pdfs.front(), options.outputDir) / "Combined PDFs.pdf");
}

} // namespace morphlane::Converter
