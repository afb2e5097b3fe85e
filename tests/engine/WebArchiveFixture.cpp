#include "WebArchiveFixture.h"

#include <QtEndian>

#include <stdexcept>

namespace morphlane::test {
namespace {

using Type = BinaryPlist::Value::Type;

void appendBigEndian(QByteArray& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

class Writer {
public:
    /// Writes `value` and what it holds; returns its object number.
    int add(const BinaryPlist::Value& value)
    {
        const int index = static_cast<int>(m_objects.size());
        m_objects.emplace_back();
        QByteArray object;
        switch (value.type) {
        case Type::null: object.append('\0'); break;
        case Type::boolean: object.append(value.boolean ? '\x09' : '\x08'); break;
        case Type::integer:
            object.append('\x13');
            appendBigEndian(object, static_cast<std::uint64_t>(value.integer), 8);
            break;
        case Type::data:
            marker(object, 0x40, value.data.size());
            object.append(value.data);
            break;
        case Type::string: {
            bool ascii = true;
            for (const QChar c : value.string)
                ascii = ascii && c.unicode() < 0x80;
            marker(object, ascii ? 0x50 : 0x60, value.string.size());
            for (const QChar c : value.string) {
                if (ascii)
                    object.append(static_cast<char>(c.unicode()));
                else
                    appendBigEndian(object, c.unicode(), 2);
            }
            break;
        }
        case Type::array: {
            marker(object, 0xA0, static_cast<qsizetype>(value.array.size()));
            for (const auto& item : value.array)
                appendBigEndian(object, static_cast<std::uint64_t>(add(item)), 2);
            break;
        }
        case Type::dict: {
            marker(object, 0xD0, static_cast<qsizetype>(value.dict.size()));
            QByteArray values;
            for (const auto& [key, item] : value.dict) {
                BinaryPlist::Value name;
                name.type = Type::string;
                name.string = key;
                appendBigEndian(object, static_cast<std::uint64_t>(add(name)), 2);
                appendBigEndian(values, static_cast<std::uint64_t>(add(item)), 2);
            }
            object.append(values);
            break;
        }
        default: throw std::logic_error("the test writer writes no such value");
        }
        m_objects[static_cast<std::size_t>(index)] = object;
        return index;
    }

    QByteArray bytes() const
    {
        QByteArray out("bplist00");
        std::vector<std::uint64_t> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.push_back(static_cast<std::uint64_t>(out.size()));
            out.append(object);
        }
        const auto table = static_cast<std::uint64_t>(out.size());
        for (const std::uint64_t offset : offsets)
            appendBigEndian(out, offset, 4);
        out.append(QByteArray(6, '\0'));
        out.append('\x04'); // offset size
        out.append('\x02'); // reference size
        appendBigEndian(out, m_objects.size(), 8);
        appendBigEndian(out, 0, 8); // the top object is the first written
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    static void marker(QByteArray& object, int type, qsizetype count)
    {
        if (count < 15) {
            object.append(static_cast<char>(type | count));
            return;
        }
        object.append(static_cast<char>(type | 0x0F));
        object.append('\x12');
        appendBigEndian(object, static_cast<std::uint64_t>(count), 4);
    }

    std::vector<QByteArray> m_objects;
};

} // namespace

QByteArray binaryPlist(const BinaryPlist::Value& value)
{
    Writer writer;
    writer.add(value);
    return writer.bytes();
}

BinaryPlist::Value plistString(const QString& text)
{
    BinaryPlist::Value value;
    value.type = Type::string;
    value.string = text;
    return value;
}

BinaryPlist::Value plistData(const QByteArray& bytes)
{
    BinaryPlist::Value value;
    value.type = Type::data;
    value.data = bytes;
    return value;
}

BinaryPlist::Value plistDict(std::vector<std::pair<QString, BinaryPlist::Value>> entries)
{
    BinaryPlist::Value value;
    value.type = Type::dict;
    for (auto& [key, item] : entries)
        value.dict.push_back({key, std::move(item)});
    return value;
}

QByteArray webArchive(const QByteArray& page, const QString& encoding)
{
    std::vector<std::pair<QString, BinaryPlist::Value>> main = {
        {QStringLiteral("WebResourceData"), plistData(page)},
        {QStringLiteral("WebResourceMIMEType"), plistString(QStringLiteral("text/html"))},
        {QStringLiteral("WebResourceURL"), plistString(QStringLiteral("https://example.org/page.html"))},
    };
    if (!encoding.isEmpty())
        main.emplace_back(QStringLiteral("WebResourceTextEncodingName"), plistString(encoding));
    // A 1×1 GIF, as a saved page's pictures are kept.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    BinaryPlist::Value subresources;
    subresources.type = Type::array;
    subresources.array.push_back(plistDict({
        {QStringLiteral("WebResourceData"), plistData(gif)},
        {QStringLiteral("WebResourceMIMEType"), plistString(QStringLiteral("image/gif"))},
        {QStringLiteral("WebResourceURL"), plistString(QStringLiteral("https://example.org/dot.gif"))},
    }));
    return binaryPlist(plistDict({
        {QStringLiteral("WebMainResource"), plistDict(std::move(main))},
        {QStringLiteral("WebSubresources"), std::move(subresources)},
    }));
}

} // namespace morphlane::test
