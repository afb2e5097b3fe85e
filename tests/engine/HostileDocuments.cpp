#include "HostileDocuments.h"

#include "DocFixture.h"
#include "document/ZipPackage.h"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace morphlane::test {
namespace {

void write(const fs::path& file, const QByteArray& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

void writeDocx(const fs::path& file, const QByteArray& body)
{
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                                body + "</w:body></w:document>";
    write(file, ZipPackage::write({{QStringLiteral("[Content_Types].xml"),
                                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                                    "package/2006/content-types\"/>"},
                                   {QStringLiteral("word/document.xml"), document}},
                                  {}, 9));
}

void writeOdt(const fs::path& file, const QByteArray& text)
{
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
        text + "</office:text></office:body></office:document-content>";
    write(file, ZipPackage::write({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                   {QStringLiteral("content.xml"), content}},
                                  {QStringLiteral("mimetype")}, 9));
}

QByteArray nestedTables(int depth)
{
    QByteArray inner = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
    for (int level = 0; level < depth; ++level)
        inner = "<w:tbl><w:tr><w:tc>" + inner +
                "<w:p/></w:tc><w:tc><w:p><w:r><w:t>side</w:t></w:r></w:p></w:tc>"
                "</w:tr></w:tbl>";
    return inner;
}

std::vector<HostileDocument> make()
{
    return {
        {"runs.rtf", "RTF, one paragraph of 8000 bold runs between plain ones", false,
         [](const fs::path& file) { write(file, "{\\rtf1\\ansi " + repeated("{\\b a}b", 8000) + "}"); }},
        {"inline.md", "Markdown, 22,500 emphasised words (inline runs)", false,
         [](const fs::path& file) { write(file, repeated("*a* ", 22500)); }},
        {"brackets.md", "Markdown, unmatched link brackets `[](`", false,
         [](const fs::path& file) { write(file, repeated("[](", 13334)); }},
        {"brackets-400k.md", "Markdown, unmatched link brackets `[](`", false,
         [](const fs::path& file) { write(file, repeated("[](", 133334)); }},
        {"headings.md", "Markdown, 450,000 heading lines `# h`", true,
         [](const fs::path& file) { write(file, repeated("# h\n", 450000)); }},
        {"nested-tables.docx", "DOCX, 14 tables each inside the last one's cell", true,
         [](const fs::path& file) { writeNestedTables(file, 14); }},
        {"cells.docx", "DOCX, a table of 3000 rows, one of them 3200 cells wide (9.6 M grid cells)", true,
         [](const fs::path& file) {
             writeDocx(file, "<w:tbl><w:tr>" + repeated("<w:tc><w:p/></w:tc>", 3200) + "</w:tr>" +
                                 repeated("<w:tr><w:tc><w:p/></w:tc></w:tr>", 2999) + "</w:tbl>");
         }},
        {"pieces.doc", "Word 97, 10,000 pieces reusing one stored text of 20,000 characters (200 M characters)", true,
         [](const fs::path& file) {
             std::string text;
             for (int i = 0; i < 400; ++i)
                 text += "Reused text of one stored piece, forty-nine long.\r";
             writeDoc(file, {{text}}, 10000);
         }},
        {"spaces.odt", "ODT, one paragraph of 20 M spaces written as `text:s text:c=\"1000\"`", true,
         [](const fs::path& file) {
             writeOdt(file, "<text:p>a" + repeated("<text:s text:c=\"1000\"/>", 20000) + "b</text:p>");
         }},
    };
}

} // namespace

void writeNestedTables(const fs::path& file, int depth)
{
    writeDocx(file, nestedTables(depth));
}

const std::vector<HostileDocument>& hostileDocuments()
{
    static const std::vector<HostileDocument> documents = make();
    return documents;
}

const HostileDocument& hostileDocument(const std::string& name)
{
    for (const HostileDocument& document : hostileDocuments())
        if (document.name == name)
            return document;
    throw std::out_of_range("no hostile document " + name);
}

} // namespace morphlane::test
