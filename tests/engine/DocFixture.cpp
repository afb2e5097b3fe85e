#include "DocFixture.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstdint>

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
    ASSERT_TRUE(child);
    ASSERT_TRUE(gsf_output_write(child, data.size(), data.data()));
    gsf_output_close(child);
    g_object_unref(child);
}

} // namespace

void writeDoc(const std::filesystem::path& file, const std::vector<DocRun>& runs)
{
    gsf_init();
    constexpr std::uint32_t textAt = 1024;
    constexpr std::uint32_t fkpPage = 3; // bytes 1536 … 2047
    std::vector<unsigned char> word(2048, 0);
    std::string text;
    for (const DocRun& run : runs)
        text += run.text;
    ASSERT_LE(text.size(), 512u);
    ASSERT_LE(runs.size(), 60u);
    // File information block: identifier, version, "uses 1Table", text length, where the tables are.
    put16(word, 0x00, 0xA5EC);
    put16(word, 0x02, 0x00C1);
    put16(word, 0x0A, 0x0200);
    put16(word, 0x20, 14);
    put16(word, 0x3E, 22);
    put32(word, 0x4C, static_cast<std::uint32_t>(text.size()));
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

    // Table stream: the piece table (one 8-bit piece) and the character property page's index.
    std::vector<unsigned char> table(64, 0);
    table[0] = 0x02;
    put32(table, 1, 16);
    put32(table, 5, 0);
    put32(table, 9, static_cast<std::uint32_t>(text.size()));
    put32(table, 15, (textAt * 2) | 0x40000000);
    put32(table, 32, textAt);
    put32(table, 36, textAt + static_cast<std::uint32_t>(text.size()));
    put32(table, 40, fkpPage);
    put32(word, 0xFA, 32);
    put32(word, 0xFE, 12);
    put32(word, 0x1A2, 0);
    put32(word, 0x1A6, 21);

    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(file.c_str(), &error);
    ASSERT_TRUE(output) << (error ? error->message : "");
    GsfOutfile* ole = gsf_outfile_msole_new(output);
    addStream(ole, "WordDocument", word);
    addStream(ole, "1Table", table);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    gsf_output_close(output);
    g_object_unref(output);
}

} // namespace morphlane::test
