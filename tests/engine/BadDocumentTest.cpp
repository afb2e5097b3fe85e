// Hostile and broken documents: only the designed sentence comes out, nothing crashes or hangs, and no
// outside file is read.
#include "DocFixture.h"
#include "TestSupport.h"
#include "document/ZipPackage.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"

#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

const char* contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";

QByteArray wordDocument(const QByteArray& prolog, const QByteArray& text)
{
    return prolog +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
           "<w:t>" +
           text + "</w:t></w:r></w:p></w:body></w:document>";
}

void writeDocx(const fs::path& file, std::vector<std::pair<QString, QByteArray>> entries)
{
    entries.insert(entries.begin(), {QStringLiteral("[Content_Types].xml"), QByteArray(contentTypes)});
    const QByteArray package = ZipPackage::write(entries, {}, 1);
    writeFile(file, std::string(package.constData(), static_cast<std::size_t>(package.size())));
}

/// Converting `file` to PDF fails with exactly "Couldn't read this document" and writes nothing.
void expectUnreadable(const fs::path& file)
{
    const fs::path out = file.parent_path() / "out.pdf";
    try {
        DocumentConverter::convert(file, OutputFormat::pdf, out);
        ADD_FAILURE() << file.filename() << " was read";
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Couldn't read this document") << file.filename();
    }
    EXPECT_FALSE(fs::exists(out)) << file.filename();
}

TEST(BadDocument, validDocxFixtureIsReadable)
{
    // The hostile packages below differ from this one only in what makes them hostile.
    TempDir dir;
    writeDocx(dir / "ok.docx", {{QStringLiteral("word/document.xml"), wordDocument({}, "fine")}});
    EXPECT_EQ(DocumentConverter::load(dir / "ok.docx").plainText(), "fine");
}

TEST(BadDocument, zipBombsAreRefused)
{
    TempDir dir;
    const QByteArray blanks(static_cast<qsizetype>(ZipPackage::maxEntrySize) + 1024, ' ');
    writeDocx(dir / "entry.docx", {{QStringLiteral("word/document.xml"), wordDocument({}, blanks)}});
    expectUnreadable(dir / "entry.docx");

    // Each entry under the limit, together over it.
    const QByteArray half(static_cast<qsizetype>(ZipPackage::maxTotalSize / 2) + 4096, ' ');
    static_assert(ZipPackage::maxTotalSize / 2 + 8192 < ZipPackage::maxEntrySize);
    const QByteArray styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + half + "</w:styles>";
    writeDocx(dir / "total.docx", {{QStringLiteral("word/numbering.xml"), styles},
                                   {QStringLiteral("word/styles.xml"), styles},
                                   {QStringLiteral("word/document.xml"), wordDocument({}, "x")}});
    expectUnreadable(dir / "total.docx");
}

struct EntityCase {
    const char* name;
    const char* prolog;
    const char* text;
};

class HostileXml : public testing::TestWithParam<EntityCase> {};

TEST_P(HostileXml, isRefusedWithoutResolvingAnything)
{
    TempDir dir;
    writeFile(dir / "secret.txt", "TOPSECRET");
    QByteArray prolog = GetParam().prolog;
    prolog.replace("SECRET", QByteArray::fromStdString((dir / "secret.txt").string()));
    writeDocx(dir / "in.docx", {{QStringLiteral("word/document.xml"), wordDocument(prolog, GetParam().text)}});
    expectUnreadable(dir / "in.docx");
}

const EntityCase entityCases[] = {
    {"externalEntity", "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file://SECRET\">]>",
     "&xxe;"},
    {"parameterEntity", "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY % p SYSTEM \"file://SECRET\"> %p;]>",
     "x"},
    {"entityExpansion",
     "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">"
     "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]>",
     "&f;&f;&f;&f;&f;&f;&f;&f;"},
    {"undeclaredEntity", "", "&xxe;"},
    {"malformed", "", "<w:unclosed>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileXml, testing::ValuesIn(entityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadDocument, entryNamesThatLeaveThePackageAreRefused)
{
    TempDir dir;
    writeDocx(dir / "in.docx", {{QStringLiteral("word/document.xml"), wordDocument({}, "x")},
                                {QStringLiteral("../../evil.xml"), QByteArray("x")}});
    expectUnreadable(dir / "in.docx");
}

TEST(BadDocument, relationshipTargetsCannotClimbOut)
{
    // A main part outside the package is ignored; the usual part is read instead.
    TempDir dir;
    writeDocx(dir / "in.docx",
              {{QStringLiteral("_rels/.rels"),
                QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"../../../etc/passwd\"/></Relationships>")},
               {QStringLiteral("word/document.xml"), wordDocument({}, "inside")}});
    EXPECT_EQ(DocumentConverter::load(dir / "in.docx").plainText(), "inside");
}

TEST(BadDocument, truncatedPackagesAreRefused)
{
    TempDir dir;
    writeDocx(dir / "whole.docx", {{QStringLiteral("word/document.xml"), wordDocument({}, QByteArray(5000, 'x'))}});
    const std::string whole = readFile(dir / "whole.docx");
    writeFile(dir / "cut.docx", whole.substr(0, whole.size() / 2));
    expectUnreadable(dir / "cut.docx");
}

TEST(BadDocument, malformedRichTextIsRefused)
{
    TempDir dir;
    const char* cases[] = {
        "{\\rtf1\\ansi {\\b unclosed",
        "{\\rtf1",
    };
    int n = 0;
    for (const char* source : cases) {
        const fs::path file = dir / ("bad" + std::to_string(++n) + ".rtf");
        writeFile(file, source);
        expectUnreadable(file);
    }
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 5000; ++i)
        deep += "{";
    writeFile(dir / "deep.rtf", deep);
    expectUnreadable(dir / "deep.rtf");
}

TEST(BadDocument, brokenWordBinaryIsRefused)
{
    TempDir dir;
    test::writeDoc(dir / "whole.doc", {{"Some text\r"}});
    const std::string whole = readFile(dir / "whole.doc");
    writeFile(dir / "cut.doc", whole.substr(0, whole.size() / 2));
    expectUnreadable(dir / "cut.doc");
    std::string damaged = whole;
    for (std::size_t i = 512; i < damaged.size(); i += 7)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    writeFile(dir / "damaged.doc", damaged);
    try {
        DocumentConverter::load(dir / "damaged.doc");
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Couldn't read this document");
    }
}

TEST(BadDocument, aFileThatIsNotWhatItsNameSaysIsNoDocument)
{
    // Nothing at all, or a PDF (here one of plain ASCII, which reads as text) under a document format's name.
    TempDir dir;
    const std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                            "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                            "trailer << /Root 1 0 R >>\n%%EOF\n";
    for (const char* ext : {"docx", "odt", "doc", "rtf"}) {
        writeFile(dir / (std::string("empty.") + ext), "");
        expectUnreadable(dir / (std::string("empty.") + ext));
        writeFile(dir / (std::string("report.") + ext), pdf);
        expectUnreadable(dir / (std::string("report.") + ext));
    }
    // Plain text names take any text, an empty one included.
    writeFile(dir / "empty.txt", "");
    EXPECT_EQ(DocumentConverter::load(dir / "empty.txt").plainText(), "");
}

class RandomBytes : public testing::TestWithParam<const char*> {};

TEST_P(RandomBytes, areNotADocument)
{
    TempDir dir;
    std::mt19937 generator(42);
    std::string bytes(4096, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    const fs::path file = dir / (std::string("noise.") + GetParam());
    writeFile(file, bytes);
    expectUnreadable(file);
}

INSTANTIATE_TEST_SUITE_P(Extensions, RandomBytes, testing::Values("docx", "doc", "odt", "rtf", "html", "txt"));

TEST(BadDocument, randomBytesAsMarkdownAreTheSystemsError)
{
    TempDir dir;
    writeFile(dir / "noise.md", std::string("\x81\x9c\xff\x00\xfe", 5)); // no byte-order mark: not UTF-16
    try {
        DocumentConverter::convert(dir / "noise.md", OutputFormat::pdf, dir / "out.pdf");
        FAIL() << "read";
    } catch (const ConvertError&) {
        FAIL() << "Markdown read failures are not the document sentence";
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

} // namespace
} // namespace morphlane
