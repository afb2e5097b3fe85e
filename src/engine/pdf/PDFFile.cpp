#include "pdf/PDFFile.h"

#include "core/OutputFile.h"
#include "core/WriteFailure.h"
#include "engine/ConvertError.h"
#include "engine/NewFile.h"
#include "pdf/FilePool.h"

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace fs = std::filesystem;

namespace morphlane::PDFFile {
namespace {

// The writer's output: every write checked, so a full disk is an error and not a short file.
class FileSink final : public Pipeline {
public:
    explicit FileSink(OutputFile& file)
        : Pipeline("result", nullptr)
        , m_file(file)
    {
    }
    void write(unsigned char const* data, size_t length) override { m_file.write(data, length); }
    void finish() override {}

private:
    OutputFile& m_file;
};

// `file` read through a buffer of its own: qpdf reads objects in small pieces, seeking between them.
std::shared_ptr<InputSource> bufferedInput(const fs::path& file)
{
    return std::make_shared<FilePool>(1)->open(file);
}

// Whether qpdf reads `file` back as it was meant, without repairing it, with `pages` pages.
bool readsBack(const fs::path& file, std::size_t pages)
{
    try {
        QPDF check;
        check.setSuppressWarnings(true);
        check.setAttemptRecovery(false);
        check.processInputSource(bufferedInput(file));
        return QPDFPageDocumentHelper(check).getAllPages().size() == pages;
    } catch (const std::exception&) {
        return false;
    }
}

// A document read by `process`, its page list read once. No password is ever asked for or tried: the empty
// user password opens what needs none.
std::unique_ptr<QPDF> openWith(const std::function<void(QPDF&)>& process, const std::string& unreadableSentence,
                               const std::string& lockedSentence)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        process(*pdf);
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

} // namespace

std::unique_ptr<QPDF> open(const fs::path& file, const std::string& unreadableSentence,
                           const std::string& lockedSentence)
{
    return openWith([&](QPDF& pdf) { pdf.processInputSource(bufferedInput(file)); }, unreadableSentence,
                    lockedSentence);
}

std::unique_ptr<QPDF> open(std::shared_ptr<InputSource> input, const std::string& unreadableSentence,
                           const std::string& lockedSentence)
{
    return openWith([&](QPDF& pdf) { pdf.processInputSource(input); }, unreadableSentence, lockedSentence);
}

fs::path write(QPDF& pdf, const fs::path& out, const std::function<void(QPDFWriter&)>& configure,
               const std::function<bool()>& whole)
{
    return writeNewFile(out, [&](const fs::path& temporary) {
        OutputFile file(temporary);
        std::size_t pages = 0;
        try {
            pages = QPDFPageDocumentHelper(pdf).getAllPages().size();
            // The writer puts the trailer's /Size only where the trailer read had one, and a file whose
            // cross-reference table had to be rebuilt has none: without it the result is damaged.
            QPDFObjectHandle trailer = pdf.getTrailer();
            if (!trailer.hasKey("/Size"))
                trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(0)); // the writer puts the real count
            FileSink sink(file);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&sink);
            if (configure)
                configure(writer);
            writer.write();
        } catch (const WriteFailure&) {
            throw;
        } catch (const std::exception&) {
            throw ConvertError("Failed to save PDF");
        }
        file.close();
        if ((whole && !whole()) || !readsBack(temporary, pages))
            throw ConvertError("Failed to save PDF");
    });
}

} // namespace morphlane::PDFFile
