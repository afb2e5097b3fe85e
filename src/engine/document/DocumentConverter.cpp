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
#include "engine/MainThread.h"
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
    } catch (const std::exception&) {
        throw ConvertError("Couldn't read this document");
    }
    return result;
}

void convert(const fs::path& source, OutputFormat target, const fs::path& out)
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
    runOnMainThread([&] {
        const StyledText text = load(source);
        const QTextDocument& document = text.data().document;
        switch (target) {
        case OutputFormat::pdf: renderPDF(text, out); break;
        case OutputFormat::docx: DocumentFiles::write(out, DocxWriter::write(document)); break;
        case OutputFormat::rtf: DocumentFiles::write(out, RtfWriter::write(document)); break;
        case OutputFormat::odt: DocumentFiles::write(out, OdtWriter::write(document)); break;
        case OutputFormat::html: DocumentFiles::write(out, HtmlWriter::write(document)); break;
        case OutputFormat::txt:
            writeNewFile(out, [&](const fs::path& temporary) {
                DocumentFiles::write(temporary, document.toPlainText().toUtf8());
            });
            break;
        default: break;
        }
    });
}

} // namespace DocumentConverter
} // namespace morphlane
