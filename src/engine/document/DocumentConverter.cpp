#include "engine/DocumentConverter.h"

#include "core/PathNames.h"
#include "document/DocReader.h"
#include "document/DocxReader.h"
#include "document/DocxWriter.h"
#include "document/HtmlWriter.h"
#include "document/MarkdownInline.h"
#include "document/OdtReader.h"
#include "document/OdtWriter.h"
#include "document/RtfReader.h"
#include "document/RtfWriter.h"
#include "document/StyledTextData.h"
#include "document/ZipPackage.h"
#include "engine/ConvertError.h"
#include "engine/MainThread.h"
#include "engine/NewFile.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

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

namespace {

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double margin = 54;
constexpr double areaWidth = 504;
constexpr double areaHeight = 684;
constexpr int maxPages = 5001;

QFont systemFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

[[noreturn]] void throwSystemError(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

QByteArray readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throwSystemError("Cannot open the file", path, errno ? errno : ENOENT);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throwSystemError("Cannot read the file", path, errno ? errno : EIO);
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

void writeAll(int fd, const QByteArray& data, const fs::path& path)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throwSystemError("Cannot write the file", path, error);
        }
        p += n;
        left -= n;
    }
}

/// A plain write: create or truncate, then write.
void writeData(const fs::path& path, const QByteArray& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throwSystemError("Cannot create the file", path, errno);
    writeAll(fd, data, path);
    if (::close(fd) != 0)
        throwSystemError("Cannot write the file", path, errno);
}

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

/// Plain text: UTF-16 with a byte-order mark, UTF-8, else Latin-1. Nothing for binary data.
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

void setDefaultFont(QTextDocument& document)
{
    document.setDefaultFont(systemFont(12));
}

void importDocument(const QByteArray& bytes, const fs::path& source, QTextDocument& document)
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
    if (looksLikeHtml(bytes)) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        const QString html = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        document.setHtml(html);
        return;
    }
    const auto text = decodeText(bytes);
    if (!text)
        throw std::runtime_error("binary data");
    const std::string ext = lowerExtension(source);
    if (ext == "html" || ext == "htm" || ext == "xhtml")
        document.setHtml(*text);
    else
        document.setPlainText(*text);
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == QChar(0x85);
}

} // namespace

StyledText markdown(const std::string& source)
{
    QString input = QString::fromUtf8(source);
    input.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const MarkdownInline::Result parsed = MarkdownInline::parse(input);

    // One font per character, then the heading pass over whole lines.
    const QFont base = systemFont(13);
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospaced.setPixelSize(12);
    monospaced.setWeight(QFont::Normal);
    monospaced.setItalic(false);
    std::vector<QFont> fonts = {base};
    const auto fontIndex = [&](const QFont& font) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return static_cast<int>(i);
        fonts.push_back(font);
        return static_cast<int>(fonts.size()) - 1;
    };
    QString text = parsed.text;
    std::vector<int> fontOf(static_cast<std::size_t>(text.size()), 0);
    std::vector<int> linkOf(static_cast<std::size_t>(text.size()), -1);
    std::vector<QString> links;
    for (const auto& span : parsed.spans) {
        QFont font = base;
        if (span.intents & MarkdownInline::code) {
            font = monospaced;
        } else {
            font.setItalic(span.intents & MarkdownInline::emphasized);
            if (span.intents & MarkdownInline::stronglyEmphasized)
                font.setWeight(QFont::Bold);
        }
        const int index = fontIndex(font);
        int link = -1;
        if (!span.link.isEmpty()) {
            links.push_back(span.link);
            link = static_cast<int>(links.size()) - 1;
        }
        for (int i = span.start; i < span.start + span.length; ++i) {
            fontOf[static_cast<std::size_t>(i)] = index;
            linkOf[static_cast<std::size_t>(i)] = link;
        }
    }

    struct Heading {
        int start, length, level;
    };
    std::vector<Heading> headings;
    for (int start = 0; start <= text.size();) {
        int end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        int hashes = 0;
        while (start + hashes < end && text[start + hashes] == QLatin1Char('#'))
            ++hashes;
        if (hashes >= 1 && hashes <= 6 && start + hashes < end && text[start + hashes] == QLatin1Char(' '))
            headings.push_back({start, end - start, hashes});
        if (end >= text.size())
            break;
        start = end + 1;
    }
    static const int headingSizes[6] = {26, 21, 17, 15, 14, 13};
    for (auto it = headings.rbegin(); it != headings.rend(); ++it) {
        QFont font = systemFont(headingSizes[it->level - 1]);
        font.setWeight(QFont::Bold);
        const int index = fontIndex(font);
        std::fill_n(fontOf.begin() + it->start, it->length, index);
        text.remove(it->start, it->level + 1);
        fontOf.erase(fontOf.begin() + it->start, fontOf.begin() + it->start + it->level + 1);
        linkOf.erase(linkOf.begin() + it->start, linkOf.begin() + it->start + it->level + 1);
    }

    StyledText result;
    QTextDocument& document = result.data().document;
    document.setDefaultFont(base);
    QTextCursor cursor(&document);
    QTextCharFormat baseFormat;
    baseFormat.setFont(base);
    cursor.setBlockCharFormat(baseFormat);
    for (int i = 0; i < text.size();) {
        int j = i;
        while (j < text.size() && fontOf[static_cast<std::size_t>(j)] == fontOf[static_cast<std::size_t>(i)] &&
               linkOf[static_cast<std::size_t>(j)] == linkOf[static_cast<std::size_t>(i)])
            ++j;
        QTextCharFormat format;
        format.setFont(fonts[static_cast<std::size_t>(fontOf[static_cast<std::size_t>(i)])]);
        if (const int link = linkOf[static_cast<std::size_t>(i)]; link >= 0) {
            format.setAnchor(true);
            format.setAnchorHref(links[static_cast<std::size_t>(link)]);
        }
        cursor.insertText(text.mid(i, j - i), format);
        i = j;
    }
    return result;
}

StyledText load(const fs::path& source)
{
    const std::string ext = lowerExtension(source);
    if (ext == "md" || ext == "markdown") {
        const QByteArray bytes = readBytes(source);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            throw std::runtime_error("The file “" + source.filename().string() +
                                     "” couldn’t be opened using text encoding Unicode (UTF-8).");
        return markdown(text.toStdString());
    }
    StyledText result;
    QTextDocument& document = result.data().document;
    setDefaultFont(document);
    try {
        importDocument(readBytes(source), source, document);
    } catch (const std::exception&) {
        throw ConvertError("Couldn't read this document");
    }
    return result;
}

void renderPDF(const StyledText& text, const fs::path& out)
{
    QPdfWriter writer(QString::fromStdString(out.string()));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Morphlane"));

    // Lay out a copy at the writer's resolution, paginated into text areas.
    std::unique_ptr<QTextDocument> document(text.data().document.clone());
    document->documentLayout()->setPaintDevice(&writer);
    document->setDocumentMargin(0);
    document->setPageSize(QSizeF(areaWidth, areaHeight));
    const int pages = std::clamp(document->pageCount(), 1, maxPages);

    QPainter painter;
    if (!painter.begin(&writer))
        throw ConvertError("Failed to create PDF");
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.translate(margin, margin - page * areaHeight);
        const QRectF area(0, page * areaHeight, areaWidth, areaHeight);
        painter.setClipRect(area);
        QAbstractTextDocumentLayout::PaintContext context;
        // Half a point inside the area: a line that starts on the page boundary belongs to the next page only.
        context.clip = area.adjusted(0, 0.5, 0, -0.5);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    if (!painter.end())
        throw ConvertError("Failed to create PDF");
    static_assert(pageWidth == margin * 2 + areaWidth && pageHeight == margin * 2 + areaHeight);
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
        case OutputFormat::docx: writeData(out, DocxWriter::write(document)); break;
        case OutputFormat::rtf: writeData(out, RtfWriter::write(document)); break;
        case OutputFormat::odt: writeData(out, OdtWriter::write(document)); break;
        case OutputFormat::html: writeData(out, HtmlWriter::write(document)); break;
        case OutputFormat::txt:
            writeNewFile(out,
                         [&](const fs::path& temporary) { writeData(temporary, document.toPlainText().toUtf8()); });
            break;
        default: break;
        }
    });
}

} // namespace DocumentConverter
} // namespace morphlane
