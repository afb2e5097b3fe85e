#include "DocFixture.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <stdexcept>

namespace morphlane::test {

namespace {

void put16(std::vector<unsigned char>& data, std::size_t at, unsigned value)
{
    data[at] = value & 0xFF;
    data[at + 1] = (value >> 8) & 0xFF;
}

void put32(std::vector<unsigned char>& data, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xFF;
}

void addStream(GsfOutfile* ole, const char* name, const std::vector<unsigned char>& data)
{
    GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
    if (!child)
        throw std::runtime_error("libgsf: no stream");
    const bool written = gsf_output_write(child, data.size(), data.data());
    gsf_output_close(child);
    g_object_unref(child);
    if (!written)
        throw std::runtime_error("libgsf: stream not written");
}

void writeOle(const std::filesystem::path& file,
              const std::vector<std::pair<const char*, std::vector<unsigned char>>>& streams)
{
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(file.c_str(), &error);
    if (!output) {
        const std::string message = error && error->message ? error->message : "cannot create the file";
        if (error)
            g_error_free(error);
        throw std::runtime_error("libgsf: " + message);
    }
    GsfOutfile* ole = gsf_outfile_msole_new(output);
    for (const auto& [name, data] : streams)
        addStream(ole, name, data);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    if (!gsf_output_is_closed(output)) // closing the compound file closes it too
        gsf_output_close(output);
    g_object_unref(output);
}

} // namespace

void writeDoc(const std::filesystem::path& file, const std::vector<DocRun>& runs, std::uint32_t pieces)
{
    gsf_init();
    constexpr std::uint32_t textAt = 1024;
    std::string text;
    for (const DocRun& run : runs)
        text += run.text;
    if (runs.size() > 60 || pieces == 0)
        throw std::runtime_error("writeDoc: at most 60 runs and at least one piece");
    // The character property page follows the text.
    const auto fkpPage = static_cast<std::uint32_t>((textAt + text.size() + 511) / 512);
    std::vector<unsigned char> word((fkpPage + 1) * 512, 0);
    // File information block: identifier, version, "uses 1Table", text length, where the tables are.
    put16(word, 0x00, 0xA5EC);
    put16(word, 0x02, 0x00C1);
    put16(word, 0x0A, 0x0200);
    put16(word, 0x20, 14);
    put16(word, 0x3E, 22);
    const auto length = static_cast<std::uint32_t>(text.size());
    put32(word, 0x4C, length * pieces);
    put16(word, 0x98, 0x5D);
    for (std::size_t i = 0; i < text.size(); ++i)
        word[textAt + i] = static_cast<unsigned char>(text[i]);

    // One page of character properties: a run per DocRun, bold and italic as sprms.
    const std::size_t page = fkpPage * 512;
    const std::size_t crun = runs.size();
    std::uint32_t fc = textAt;
    std::size_t chpxAt = 510;
    for (std::size_t r = 0; r < crun; ++r) {
        put32(word, page + 4 * r, fc);
        fc += static_cast<std::uint32_t>(runs[r].text.size());
        std::vector<unsigned char> sprms;
        if (runs[r].bold)
            sprms.insert(sprms.end(), {0x35, 0x08, 0x01});
        if (runs[r].italic)
            sprms.insert(sprms.end(), {0x36, 0x08, 0x01});
        unsigned wordOffset = 0;
        if (!sprms.empty()) {
            chpxAt -= sprms.size() + 1;
            chpxAt &= ~std::size_t(1);
            word[page + chpxAt] = static_cast<unsigned char>(sprms.size());
            std::copy(sprms.begin(), sprms.end(), word.begin() + static_cast<long>(page + chpxAt + 1));
            wordOffset = static_cast<unsigned>(chpxAt / 2);
        }
        word[page + 4 * (crun + 1) + r] = static_cast<unsigned char>(wordOffset);
    }
    put32(word, page + 4 * crun, fc);
    word[page + 511] = static_cast<unsigned char>(crun);

    // Table stream: the piece table (8-bit pieces, all of the same stored text) and the character property
    // page's index after it.
    const std::uint32_t plcLength = 4 * (pieces + 1) + 8 * pieces;
    const std::uint32_t bteAt = (5 + plcLength + 3) & ~3u;
    std::vector<unsigned char> table(bteAt + 12, 0);
    table[0] = 0x02;
    put32(table, 1, plcLength);
    for (std::uint32_t p = 0; p <= pieces; ++p)
        put32(table, 5 + 4 * p, p * length);
    for (std::uint32_t p = 0; p < pieces; ++p)
        put32(table, 5 + 4 * (pieces + 1) + 8 * p + 2, (textAt * 2) | 0x40000000);
    put32(table, bteAt, textAt);
    put32(table, bteAt + 4, textAt + length);
    put32(table, bteAt + 8, fkpPage);
    put32(word, 0xFA, bteAt);
    put32(word, 0xFE, 12);
    put32(word, 0x1A2, 0);
    put32(word, 0x1A6, 5 + plcLength);

    writeOle(file, {{"WordDocument", word}, {"1Table", table}});
}

void writeEncryptedPackage(const std::filesystem::path& file)
{
    gsf_init();
    writeOle(file, {{"EncryptionInfo", std::vector<unsigned char>(256, 4)},
                    {"EncryptedPackage", std::vector<unsigned char>(4096, 0x5A)}});
}

} // namespace morphlane::test
