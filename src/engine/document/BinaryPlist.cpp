#include "document/BinaryPlist.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace morphlane::BinaryPlist {
namespace {

constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;
constexpr int maxDepth = 64;
// Shared references let a small file unfold into an exponential tree; this bounds the unfolded values.
constexpr std::int64_t maxValues = 250'000;

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string("binary property list: ") + what);
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        const qsizetype size = bytes.size();
        if (size < headerSize + trailerSize || !recognises(bytes))
            fail("no binary property list");
        const qsizetype trailer = size - trailerSize;
        m_offsetSize = byteAt(trailer + 6);
        m_refSize = byteAt(trailer + 7);
        const std::uint64_t objects = unsignedAt(trailer + 8, 8, size);
        const std::uint64_t top = unsignedAt(trailer + 16, 8, size);
        const std::uint64_t table = unsignedAt(trailer + 24, 8, size);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            fail("bad integer sizes");
        // Every object takes at least one byte between the header and the offset table.
        if (objects == 0 || top >= objects || table < std::uint64_t(headerSize) || table > std::uint64_t(trailer) ||
            objects > std::uint64_t(trailer) || objects * m_offsetSize > std::uint64_t(trailer) - table)
            fail("bad trailer");
        m_objects = static_cast<qsizetype>(objects);
        m_table = static_cast<qsizetype>(table);
        m_end = m_table;
        m_trailer = trailer;
        m_top = static_cast<qsizetype>(top);
        m_open.assign(static_cast<std::size_t>(m_objects), false);
    }

    Value top() { return object(m_top, 0); }

private:
    int byteAt(qsizetype at) const { return static_cast<unsigned char>(m_bytes[at]); }

    /// The big-endian unsigned integer of `width` bytes at `at`, which must lie before `limit` (the objects end
    /// at the offset table by default).
    std::uint64_t unsignedAt(qsizetype at, int width, qsizetype limit = -1) const
    {
        if (limit < 0)
            limit = m_end;
        if (at < 0 || width > limit - at)
            fail("read past the objects");
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | static_cast<unsigned char>(m_bytes[at + i]);
        return value;
    }

    qsizetype offsetOf(qsizetype index) const
    {
        const std::uint64_t offset = unsignedAt(m_table + index * m_offsetSize, m_offsetSize, m_trailer);
        if (offset < std::uint64_t(headerSize) || offset >= std::uint64_t(m_table))
            fail("object offset out of range");
        return static_cast<qsizetype>(offset);
    }

    qsizetype refAt(qsizetype at) const
    {
        const std::uint64_t ref = unsignedAt(at, m_refSize);
        if (ref >= std::uint64_t(m_objects))
            fail("object reference out of range");
        return static_cast<qsizetype>(ref);
    }

    /// The count in a marker's low nibble, or the integer object after it when the nibble is 15; moves `at`
    /// past both.
    qsizetype count(int marker, qsizetype& at) const
    {
        const int nibble = marker & 0x0F;
        if (nibble != 0x0F)
            return nibble;
        if (at >= m_end)
            fail("read past the objects");
        const int intMarker = byteAt(at++);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            fail("bad count");
        const int width = 1 << (intMarker & 0x0F);
        const std::uint64_t value = unsignedAt(at, width);
        at += width;
        if (value > std::uint64_t(m_end))
            fail("count past the objects");
        return static_cast<qsizetype>(value);
    }

    /// Checks that `length` bytes from `at` lie before the offset table.
    void need(qsizetype at, qsizetype length) const
    {
        if (length < 0 || length > m_end - at)
            fail("object past the end");
    }

    Value object(qsizetype index, int depth)
    {
        if (depth > maxDepth)
            fail("nested too deep");
        if (++m_values > maxValues)
            fail("too many values");
        if (m_open[static_cast<std::size_t>(index)])
            fail("an object contains itself");
        if (const auto cached = m_leaves.find(index); cached != m_leaves.end())
            return cached->second;
        qsizetype at = offsetOf(index);
        const int marker = byteAt(at++);
        Value value;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                value.type = Value::Type::boolean;
                value.boolean = marker == 0x09;
            } else if (marker != 0x00 && marker != 0x0F) {
                fail("unknown marker");
            }
            return value;
        case 0x1: {
            const int power = marker & 0x0F;
            if (power > 4)
                fail("bad integer");
            const int width = 1 << power;
            // 16-byte integers are written for unsigned 64-bit values; their low half holds the value. Narrower
            // ones are unsigned, 8-byte ones signed.
            need(at, width);
            const std::uint64_t bits = unsignedAt(width == 16 ? at + 8 : at, width == 16 ? 8 : width);
            value.type = Value::Type::integer;
            value.integer = static_cast<std::int64_t>(bits);
            return value;
        }
        case 0x2:
        case 0x3: {
            if (marker >> 4 == 0x3 && marker != 0x33)
                fail("unknown marker");
            const int power = marker & 0x0F;
            if (power != 2 && power != 3)
                fail("bad real");
            const std::uint64_t bits = unsignedAt(at, 1 << power);
            if (power == 2) {
                const auto narrow = static_cast<std::uint32_t>(bits);
                float f;
                std::memcpy(&f, &narrow, sizeof f);
                value.real = f;
            } else {
                std::memcpy(&value.real, &bits, sizeof value.real);
            }
            value.type = marker == 0x33 ? Value::Type::date : Value::Type::real;
            return value;
        }
        case 0x4: {
            const qsizetype length = count(marker, at);
            need(at, length);
            value.type = Value::Type::data;
            value.data = m_bytes.mid(at, length);
            return m_leaves[index] = value;
        }
        case 0x5: {
            const qsizetype length = count(marker, at);
            need(at, length);
            value.type = Value::Type::string;
            value.string = QString::fromLatin1(m_bytes.constData() + at, length);
            return m_leaves[index] = value;
        }
        case 0x6: {
            const qsizetype length = count(marker, at);
            if (length > (m_end - at) / 2)
                fail("object past the end");
            value.type = Value::Type::string;
            value.string.resize(length);
            for (qsizetype i = 0; i < length; ++i)
                value.string[i] = QChar(static_cast<char16_t>(unsignedAt(at + 2 * i, 2)));
            return m_leaves[index] = value;
        }
        case 0x8: {
            value.type = Value::Type::uid;
            value.integer = static_cast<std::int64_t>(unsignedAt(at, (marker & 0x0F) + 1));
            return value;
        }
        case 0xA:
        case 0xC:
        case 0xD: break;
        default: fail("unknown marker");
        }
        const bool dict = marker >> 4 == 0xD;
        const qsizetype entries = count(marker, at);
        if (entries > (m_end - at) / m_refSize / (dict ? 2 : 1))
            fail("object past the end");
        m_open[static_cast<std::size_t>(index)] = true;
        if (dict) {
            value.type = Value::Type::dict;
            value.dict.reserve(static_cast<std::size_t>(entries));
            for (qsizetype i = 0; i < entries; ++i) {
                Value key = object(refAt(at + i * m_refSize), depth + 1);
                if (key.type != Value::Type::string)
                    fail("dictionary key is no string");
                value.dict.push_back({std::move(key.string), object(refAt(at + (entries + i) * m_refSize), depth + 1)});
            }
        } else {
            value.type = Value::Type::array;
            value.array.reserve(static_cast<std::size_t>(entries));
            for (qsizetype i = 0; i < entries; ++i)
                value.array.push_back(object(refAt(at + i * m_refSize), depth + 1));
        }
        m_open[static_cast<std::size_t>(index)] = false;
        return value;
    }

    const QByteArray& m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    qsizetype m_objects = 0;
    qsizetype m_table = 0;
    qsizetype m_end = 0; // objects lie before the offset table
    qsizetype m_trailer = 0;
    qsizetype m_top = 0;
    std::int64_t m_values = 0;
    std::vector<bool> m_open; // the objects being read, to refuse one that contains itself
    // Data and strings already read: a second reference shares their bytes instead of copying them again, so a
    // large object referenced many times costs its size once.
    std::unordered_map<qsizetype, Value> m_leaves;
};

} // namespace

const Value* Value::find(const QString& key) const
{
    for (const Entry& entry : dict) {
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

bool recognises(const QByteArray& bytes)
{
    return bytes.startsWith("bplist00");
}

Value parse(const QByteArray& bytes)
{
    return Reader(bytes).top();
}

} // namespace morphlane::BinaryPlist
