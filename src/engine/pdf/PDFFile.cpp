#include "pdf/PDFFile.h"

#include "engine/ConvertError.h"
#include "engine/NewFile.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace fs = std::filesystem;

namespace morphlane::PDFFile {

std::unique_ptr<QPDF> open(const fs::path& file, const std::string& unreadableSentence,
                           const std::string& lockedSentence)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        // No password is ever asked for or tried: the empty user password opens what needs none.
        pdf->processFile(file.c_str());
        QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            throw ConvertError(lockedSentence);
        throw ConvertError(unreadableSentence);
    } catch (const std::exception&) {
        throw ConvertError(unreadableSentence);
    }
    return pdf;
}

void write(QPDF& pdf, const fs::path& out, const std::function<void(QPDFWriter&)>& configure)
{
    try {
        writeNewFile(out, [&](const fs::path& temporary) {
            QPDFWriter writer(pdf, temporary.c_str());
            if (configure)
                configure(writer);
            writer.write();
        });
    } catch (const std::exception&) {
        throw ConvertError("Failed to save PDF");
    }
}

} // namespace morphlane::PDFFile
