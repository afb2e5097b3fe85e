#include "document/DocReader.h"

#include "document/DocumentModel.h"

#include <QTextDocument>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace morphlane::DocReader {

namespace {

using namespace DocumentModel;

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

constexpr std::size_t maxStream = 64u << 20;

/// Bounds-checked little-endian reads over one stream.
class Stream {
public:
    explicit Stream(std::vector<unsigned char> data)
        : m_data(std::move(data))
    {
    }

    std::size_t size() const { return m_data.size(); }
    bool has(std::size_t offset, std::size_t length) const
    {
        return offset <= m_data.size() && length <= m_data.size() - offset;
    }
    unsigned u8(std::size_t offset) const
    {
        check(offset, 1);
        return m_data[offset];
    }
    unsigned u16(std::size_t offset) const
    {
        check(offset, 2);
        return m_data[offset] | (m_data[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) const
    {
        check(offset, 4);
        return static_cast<std::uint32_t>(m_data[offset]) | (static_cast<std::uint32_t>(m_data[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(m_data[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(m_data[offset + 3]) << 24);
    }

private:
    void check(std::size_t offset, std::size_t length) const
    {
        if (!has(offset, length))
            throw std::runtime_error("DOC: structure outside the stream");
    }
    std::vector<unsigned char> m_data;
};

std::vector<unsigned char> readStream(GsfInfile* ole, const char* name)
{
    InputPtr child(gsf_infile_child_by_name(ole, name));
    if (!child)
        throw std::runtime_error(std::string("DOC: no stream ") + name);
    const gsf_off_t size = gsf_input_size(child.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > maxStream)
        throw std::runtime_error("DOC: stream too large");
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    if (size > 0 && !gsf_input_read(child.get(), static_cast<std::size_t>(size), data.data()))
        throw std::runtime_error("DOC: stream unreadable");
    return data;
}

struct CharProps {
    bool bold = false, italic = false, underline = false, strike = false;
    int halfPoints = 0;
};

struct PropRun {
    std::uint32_t fcStart, fcEnd;
    CharProps props;
};

bool toggle(unsigned operand)
{
    return operand == 1 || operand == 0x81; // 0x80 keeps the style's value, taken as off here
}

CharProps parseSprms(const Stream& s, std::size_t offset, std::size_t length)
{
    CharProps props;
    std::size_t i = offset;
    const std::size_t end = offset + length;
    while (i + 2 <= end) {
        const unsigned op = s.u16(i);
        i += 2;
        std::size_t size;
        switch (op >> 13) {
        case 0:
        case 1: size = 1; break;
        case 2:
        case 4:
        case 5: size = 2; break;
        case 3: size = 4; break;
        case 7: size = 3; break;
        default: size = 1 + (i < end ? s.u8(i) : 0); break;
        }
        if (i + size > end)
            break;
        switch (op) {
        case 0x0835: props.bold = toggle(s.u8(i)); break;
        case 0x0836: props.italic = toggle(s.u8(i)); break;
        case 0x0837:
        case 0x2A53: props.strike = toggle(s.u8(i)); break;
        case 0x2A3E: props.underline = s.u8(i) != 0; break;
        case 0x4A43: props.halfPoints = static_cast<int>(s.u16(i)); break;
        default: break;
        }
        i += size;
    }
    return props;
}

std::vector<PropRun> characterRuns(const Stream& word, const Stream& table, std::uint32_t fcPlc, std::uint32_t lcbPlc)
{
    std::vector<PropRun> runs;
    if (lcbPlc < 12 || !table.has(fcPlc, lcbPlc))
        return runs;
    const std::size_t count = (lcbPlc - 4) / 8;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t pn = table.u32(fcPlc + 4 * (count + 1) + 4 * k) & 0x3FFFFF;
        const std::size_t page = static_cast<std::size_t>(pn) * 512;
        if (!word.has(page, 512))
            continue;
        const unsigned crun = word.u8(page + 511);
        if (crun == 0 || 4 * (crun + 1) + crun > 511)
            continue;
        for (unsigned r = 0; r < crun; ++r) {
            const std::uint32_t start = word.u32(page + 4 * r);
            const std::uint32_t end = word.u32(page + 4 * (r + 1));
            const unsigned wordOffset = word.u8(page + 4 * (crun + 1) + r);
            CharProps props;
            if (wordOffset != 0) {
                const std::size_t chpx = page + 2 * wordOffset;
                const unsigned cb = word.u8(chpx);
                if (chpx + 1 + cb <= page + 511)
                    props = parseSprms(word, chpx + 1, cb);
            }
            if (start < end)
                runs.push_back({start, end, props});
        }
    }
    std::sort(runs.begin(), runs.end(), [](const PropRun& a, const PropRun& b) { return a.fcStart < b.fcStart; });
    return runs;
}

const CharProps* propsAt(const std::vector<PropRun>& runs, std::uint32_t fc)
{
    auto it = std::upper_bound(runs.begin(), runs.end(), fc,
                               [](std::uint32_t value, const PropRun& run) { return value < run.fcStart; });
    if (it == runs.begin())
        return nullptr;
    --it;
    return fc < it->fcEnd ? &it->props : nullptr;
}

QTextCharFormat formatOf(const CharProps* props)
{
    QTextCharFormat format;
    if (!props)
        return format;
    if (props->bold)
        format.setFontWeight(QFont::Bold);
    if (props->italic)
        format.setFontItalic(true);
    if (props->underline)
        format.setFontUnderline(true);
    if (props->strike)
        format.setFontStrikeOut(true);
    if (props->halfPoints >= 2 && props->halfPoints <= 3276)
        format.setFontPointSize(props->halfPoints / 2.0);
    return format;
}

class TextBuilder {
public:
    void character(char16_t c, const QTextCharFormat& format)
    {
        switch (c) {
        case 0x13: // field: instructions up to the separator are not text
            m_fields.push_back(true);
            return;
        case 0x14:
            if (!m_fields.empty())
                m_fields.back() = false;
            return;
        case 0x15:
            if (!m_fields.empty())
                m_fields.pop_back();
            return;
        default: break;
        }
        if (!m_fields.empty() && m_fields.back())
            return;
        switch (c) {
        case 0x0D:
        case 0x07:
        case 0x0C: endParagraph(); return;
        case 0x0B: add(QChar(QChar::LineSeparator), format); return;
        case 0x1E: add(QChar(u'-'), format); return;
        case 0x09: add(QChar(u'\t'), format); return;
        default:
            if (c < 0x20 || c == 0x1F)
                return; // objects, pictures, footnote marks, optional hyphens
            add(QChar(c), format);
        }
    }

    std::vector<Block> finish()
    {
        if (!m_paragraph.runs.empty())
            endParagraph();
        return std::move(m_blocks);
    }

private:
    void add(QChar c, const QTextCharFormat& format) { append(m_paragraph, QString(c), format); }

    void endParagraph()
    {
        Block block;
        block.paragraph = std::move(m_paragraph);
        m_paragraph = Paragraph();
        m_blocks.push_back(std::move(block));
    }

    std::vector<Block> m_blocks;
    Paragraph m_paragraph;
    std::vector<bool> m_fields; // per open field: still in its instructions
};

void initialiseGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

} // namespace

bool recognises(const QByteArray& bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

void read(const QByteArray& bytes, QTextDocument& document)
{
    initialiseGsf();
    InputPtr input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE));
    if (!input)
        throw std::runtime_error("DOC: no input");
    GError* error = nullptr;
    InfilePtr ole(gsf_infile_msole_new(input.get(), &error));
    if (!ole) {
        const std::string message = error && error->message ? error->message : "not an OLE file";
        if (error)
            g_error_free(error);
        throw std::runtime_error("DOC: " + message);
    }
    // An Office Open XML document saved with a password is an OLE file holding the encrypted package.
    if (InputPtr encrypted(gsf_infile_child_by_name(ole.get(), "EncryptedPackage")); encrypted)
        throw PasswordProtected();
    const Stream word(readStream(ole.get(), "WordDocument"));
    if (word.u16(0) != 0xA5EC)
        throw std::runtime_error("DOC: not a Word document");
    const unsigned flags = word.u16(0x0A);
    if (flags & 0x0100)
        throw PasswordProtected();
    const Stream table(readStream(ole.get(), (flags & 0x0200) ? "1Table" : "0Table"));
    const std::uint32_t ccpText = word.u32(0x4C);
    const std::uint32_t fcClx = word.u32(0x1A2);
    const std::uint32_t lcbClx = word.u32(0x1A6);
    const std::vector<PropRun> runs = characterRuns(word, table, word.u32(0xFA), word.u32(0xFE));

    // The piece table: skip property groups (0x01) up to the piece descriptors (0x02).
    std::size_t at = fcClx;
    const std::size_t clxEnd = static_cast<std::size_t>(fcClx) + lcbClx;
    if (!table.has(fcClx, lcbClx))
        throw std::runtime_error("DOC: piece table outside the stream");
    while (at < clxEnd && table.u8(at) == 0x01)
        at += 3 + table.u16(at + 1);
    if (at >= clxEnd || table.u8(at) != 0x02)
        throw std::runtime_error("DOC: no piece table");
    const std::uint32_t lcb = table.u32(at + 1);
    const std::size_t plc = at + 5;
    if (lcb < 16 || !table.has(plc, lcb))
        throw std::runtime_error("DOC: piece table outside the stream");
    const std::size_t pieces = (lcb - 4) / 12;

    // Every character is stored once: pieces that together take more than the stream reuse stored text, and a
    // small file would expand without bound.
    std::uint64_t storedBytes = 0;
    std::uint64_t characters = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::uint32_t cpStart = table.u32(plc + 4 * p);
        const std::uint32_t cpEnd = std::min(table.u32(plc + 4 * (p + 1)), ccpText);
        if (cpStart >= cpEnd)
            continue;
        const bool compressed = table.u32(plc + 4 * (pieces + 1) + 8 * p + 2) & 0x40000000;
        characters += cpEnd - cpStart;
        storedBytes += static_cast<std::uint64_t>(cpEnd - cpStart) * (compressed ? 1 : 2);
        if (storedBytes > word.size() || characters > static_cast<std::uint64_t>(limits::maxCharacters))
            throw std::runtime_error("DOC: pieces expand past the stored text");
    }

    TextBuilder builder;
    const CharProps* current = nullptr; // the run `format` was built from; none gives the plain format
    QTextCharFormat format;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::uint32_t cpStart = table.u32(plc + 4 * p);
        const std::uint32_t cpEnd = std::min(table.u32(plc + 4 * (p + 1)), ccpText);
        if (cpStart >= cpEnd)
            continue;
        const std::size_t pcd = plc + 4 * (pieces + 1) + 8 * p;
        const std::uint32_t fcValue = table.u32(pcd + 2);
        const bool compressed = fcValue & 0x40000000;
        const std::uint32_t fc = compressed ? (fcValue & 0x3FFFFFFF) / 2 : fcValue;
        const std::uint32_t length = cpEnd - cpStart;
        if (!word.has(fc, compressed ? length : 2 * static_cast<std::size_t>(length)))
            throw std::runtime_error("DOC: text outside the stream");
        for (std::uint32_t k = 0; k < length; ++k) {
            char16_t c;
            std::uint32_t charFc;
            if (compressed) {
                charFc = fc + k;
                c = fromWindows1252(static_cast<unsigned char>(word.u8(charFc))).unicode();
            } else {
                charFc = fc + 2 * k;
                c = static_cast<char16_t>(word.u16(charFc));
            }
            if (const CharProps* props = propsAt(runs, charFc); props != current) {
                current = props;
                format = formatOf(props);
            }
            builder.character(c, format);
        }
    }
    build(builder.finish(), document);
}

} // namespace morphlane::DocReader
