#include "document/WebArchive.h"

#include "document/BinaryPlist.h"
#include "document/DocumentModel.h"

#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <stdexcept>

namespace morphlane::WebArchive {
namespace {

// Windows-1252 where it differs from Latin-1 (0x80–0x9F); browsers label Latin-1 pages with this name, and
// Qt's own converters know only Latin-1. Unassigned bytes keep their Latin-1 control character.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(c >= 0x80 && c < 0xA0 ? windows1252High[c - 0x80] : char16_t(c));
    }
    return text;
}

QString decode(const QByteArray& bytes, const QString& encodingName)
{
    const QString name = encodingName.trimmed().toLower();
    if (name == u"windows-1252" || name == u"cp1252" || name == u"iso-8859-1" || name == u"latin1" ||
        name == u"iso_8859-1" || name == u"us-ascii")
        return decodeWindows1252(bytes);
    QStringDecoder decoder(name.isEmpty() ? "UTF-8" : name.toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return decoder.decode(bytes);
}

} // namespace

bool recognises(const QByteArray& bytes)
{
    return BinaryPlist::recognises(bytes);
}

void read(const QByteArray& bytes, QTextDocument& document)
{
    using Type = BinaryPlist::Value::Type;
    const BinaryPlist::Value archive = BinaryPlist::parse(bytes);
    const BinaryPlist::Value* main = archive.find(QStringLiteral("WebMainResource"));
    if (!main || main->type != Type::dict)
        throw std::runtime_error("web archive: no main resource");
    const BinaryPlist::Value* data = main->find(QStringLiteral("WebResourceData"));
    if (!data || data->type != Type::data)
        throw std::runtime_error("web archive: no page data");
    const BinaryPlist::Value* encoding = main->find(QStringLiteral("WebResourceTextEncodingName"));
    const QString html = decode(data->data, encoding && encoding->type == Type::string ? encoding->string : QString());
    DocumentModel::checkLimits(html);
    // Pictures saved with the page, under the addresses the page names them by: relative addresses resolve
    // against the page's own. The text layout decodes one only where the page shows it.
    if (const BinaryPlist::Value* url = main->find(QStringLiteral("WebResourceURL")); url && url->type == Type::string)
        document.setBaseUrl(QUrl(url->string));
    if (const BinaryPlist::Value* subresources = archive.find(QStringLiteral("WebSubresources"))) {
        for (const BinaryPlist::Value& resource : subresources->array) {
            const BinaryPlist::Value* bytes = resource.find(QStringLiteral("WebResourceData"));
            const BinaryPlist::Value* mime = resource.find(QStringLiteral("WebResourceMIMEType"));
            const BinaryPlist::Value* url = resource.find(QStringLiteral("WebResourceURL"));
            if (bytes && bytes->type == Type::data && mime && mime->type == Type::string &&
                mime->string.startsWith(u"image/") && url && url->type == Type::string)
                document.addResource(QTextDocument::ImageResource, QUrl(url->string), bytes->data);
        }
    }
    document.setHtml(html);
}

} // namespace morphlane::WebArchive
