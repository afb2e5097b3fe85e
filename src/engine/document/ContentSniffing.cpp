#include "document/ContentSniffing.h"

#include "core/PathNames.h"
#include "document/DocReader.h"
#include "document/DocumentModel.h"
#include "document/DocxReader.h"
#include "document/OdtReader.h"
#include "document/RtfReader.h"
#include "document/WebArchive.h"
#include "document/ZipPackage.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <stdexcept>

namespace fs = std::filesystem;

namespace morphlane::ContentSniffing {

bool isBinary(const QByteArray& bytes)
{
    qsizetype controls = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return true;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1B)
            ++controls;
    }
    return controls > 0 && controls * 100 > bytes.size();
}

bool looksLikeHtml(const QByteArray& bytes)
{
    QByteArray head = bytes.left(2048).trimmed().toLower();
    if (head.startsWith("\xef\xbb\xbf"))
        head = head.mid(3).trimmed();
    if (head.startsWith("<?xml")) {
        const auto end = head.indexOf("?>");
        head = end < 0 ? QByteArray() : head.mid(end + 2).trimmed();
    }
    while (head.startsWith("<!--")) {
        const auto end = head.indexOf("-->");
        head = end < 0 ? QByteArray() : head.mid(end + 3).trimmed();
    }
    for (const char* start :
         {"<!doctype html", "<html", "<head", "<body", "<meta", "<title", "<h1", "<p>", "<div", "<table"}) {
        if (head.startsWith(start))
            return true;
    }
    return false;
}

std::optional<QString> decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(bytes.startsWith("\xff\xfe") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes.mid(2));
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    if (isBinary(bytes))
        return std::nullopt;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar::ByteOrderMark) ? text.mid(1) : text;
    return QString::fromLatin1(bytes);
}

void import(const QByteArray& bytes, const fs::path& source, QTextDocument& document)
{
    if (bytes.startsWith("PK\x03\x04")) {
        ZipPackage package(bytes);
        if (OdtReader::recognises(package))
            return OdtReader::read(package, document);
        if (DocxReader::recognises(package))
            return DocxReader::read(package, document);
        throw std::runtime_error("unknown package");
    }
    if (DocReader::recognises(bytes))
        return DocReader::read(bytes, document);
    if (RtfReader::recognises(bytes))
        return RtfReader::read(bytes, document);
    if (WebArchive::recognises(bytes))
        return WebArchive::read(bytes, document);
    if (looksLikeHtml(bytes)) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        const QString html = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        document.setHtml(html);
        return;
    }
    // A name of a structured format on what is none of them (nothing at all, a PDF, …) is no document; only
    // their names are taken at their word here, plain text and HTML names are read as text whatever they hold.
    const std::string ext = lowerExtension(source);
    if (ext == "docx" || ext == "doc" || ext == "odt" || ext == "rtf" || ext == "webarchive")
        throw std::runtime_error("not a " + ext + " document");
    const auto text = decodeText(bytes);
    if (!text)
        throw std::runtime_error("binary data");
    DocumentModel::checkLimits(*text);
    if (ext == "html" || ext == "htm" || ext == "xhtml")
        document.setHtml(*text);
    else
        document.setPlainText(*text);
}

} // namespace morphlane::ContentSniffing
