#include "engine/DocumentConverter.h"

#include "core/PathNames.h"
#include "document/ContentSniffing.h"
#include "document/DocumentFiles.h"
#include "document/DocumentModel.h"
#include "document/DocxWriter.h"
#include "document/HtmlWriter.h"
#include "document/OdtWriter.h"
#include "document/RtfWriter.h"
#include "document/StyledTextData.h"
#include "document/SystemFont.h"
#include "engine/ConvertError.h"
#include "engine/NewFile.h"

#include <QStringDecoder>

#include <stdexcept>

namespace fs = std::filesystem;

namespace morphlane {

StyledText::StyledText()
    : m_data(std::make_unique<Data>())
{
}
StyledText::~StyledText() = default;
StyledText::StyledText(StyledText&&) noexcept = default;
StyledText& StyledText::operator=(StyledText&&) noexcept = default;

std::string StyledText::plainText() const
{
    return m_data->document.toPlainText().toStdString();
}

namespace DocumentConverter {

StyledText load(const fs::path& source)
{
    const std::string ext = lowerExtension(source);
    if (ext == "md" || ext == "markdown") {
        const QByteArray bytes = DocumentFiles::read(source);
        // UTF-8, or UTF-16 with its byte-order mark (as a plain text file is read).
        const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
        QString text;
        if (utf16) {
            const auto decoded = ContentSniffing::decodeText(bytes);
            if (!decoded)
                throw std::runtime_error("The file “" + source.filename().string() +
                                         "” couldn’t be opened using text encoding Unicode (UTF-16).");
            text = *decoded;
        } else {
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            text = utf8.decode(bytes);
            if (utf8.hasError())
                throw std::runtime_error("The file “" + source.filename().string() +
                                         "” couldn’t be opened using text encoding Unicode (UTF-8).");
        }
        try {
            DocumentModel::checkLimits(text);
        } catch (const std::runtime_error&) {
            throw ConvertError("Couldn't read this document");
        }
        return markdown(text.toStdString());
    }
    StyledText result;
    QTextDocument& document = result.data().document;
    document.setDefaultFont(systemFont(12));
    try {
        ContentSniffing::import(DocumentFiles::read(source), source, document);
    } catch (const DocumentModel::PasswordProtected&) {
        throw ConvertError("This document is password protected");
    } catch (const std::exception&) {
        throw ConvertError("Couldn't read this document");
    }
    return result;
}

fs::path convert(const fs::path& source, OutputFormat target, const fs::path& out)
{
    switch (target) {
    case OutputFormat::pdf:
    case OutputFormat::docx:
    case OutputFormat::rtf:
    case OutputFormat::odt:
    case OutputFormat::html:
    case OutputFormat::txt: break;
    default: throw ConvertError("Can't convert a document to " + label(target));
    }
    // On the calling thread: the document and the PDF writer are this call's own, and what the text system
    // shares between threads (fonts, the platform theme's font) is locked.
    StyledText text = load(source);
    QTextDocument& document = text.data().document;
    if (target == OutputFormat::pdf)
        return renderPDF(document, out);
    QByteArray data;
    switch (target) {
    case OutputFormat::docx: data = DocxWriter::write(document); break;
    case OutputFormat::rtf: data = RtfWriter::write(document); break;
    case OutputFormat::odt: data = OdtWriter::write(document); break;
    case OutputFormat::html: data = HtmlWriter::write(document); break;
    default: data = document.toPlainText().toUtf8(); break;
    }
    return writeNewFile(out, [&](const fs::path& temporary) { DocumentFiles::write(temporary, data); });
}

} // namespace DocumentConverter
} // namespace morphlane
