// Saved web pages (web archives): the page inside converts like an HTML file; damaged archives are refused with
// the document sentence and never crash.
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "WebArchiveFixture.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace test;

void writeBytes(const fs::path& file, const QByteArray& bytes)
{
    writeFile(file, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray utf16WithMark(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

/// Converting `file` to TXT fails with exactly "Couldn't read this document" and writes nothing.
void expectUnreadable(const fs::path& file, const std::string& what)
{
    const fs::path out = file.parent_path() / "out.txt";
    fs::remove(out);
    try {
        DocumentConverter::convert(file, OutputFormat::txt, out);
        ADD_FAILURE() << what << " was read";
    } catch (const ConvertError& error) {
        EXPECT_STREQ(error.what(), "Couldn't read this document") << what;
    }
    EXPECT_FALSE(fs::exists(out)) << what;
}

TEST(WebArchive, pageConvertsToEveryDocumentTarget)
{
    TempDir dir;
    writeBytes(dir / "page.webarchive",
               webArchive("<html><head><title>Saved</title></head><body><h1>Harbour notes</h1>"
                          "<p>Tide tables <b>and</b> mooring fees.</p><img src=\"dot.gif\"></body></html>"));
    DocumentConverter::convert(dir / "page.webarchive", OutputFormat::txt, dir / "page.txt");
    const std::string text = readFile(dir / "page.txt");
    EXPECT_NE(text.find("Harbour notes"), std::string::npos) << text;
    EXPECT_NE(text.find("Tide tables and mooring fees."), std::string::npos) << text;
    EXPECT_EQ(text.find("<p>"), std::string::npos) << "the page was read as text: " << text;

    DocumentConverter::convert(dir / "page.webarchive", OutputFormat::pdf, dir / "page.pdf");
    EXPECT_TRUE(pdfIsSound(dir / "page.pdf"));
    // The picture saved with the page is drawn where the page shows it.
    std::string images;
    runCommand("pdfimages -list " + shellQuote((dir / "page.pdf").string()), &images);
    std::istringstream rows(images);
    int pictures = 0;
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        std::string page, number, type;
        fields >> page >> number >> type;
        pictures += type == "image";
    }
    EXPECT_EQ(pictures, 1) << images;
    const std::string pdf = pdfText(dir / "page.pdf");
    EXPECT_NE(pdf.find("Harbour notes"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("mooring fees"), std::string::npos) << pdf;

    for (const auto& [target, name] :
         std::vector<std::pair<OutputFormat, std::string>>{{OutputFormat::docx, "page.docx"},
                                                           {OutputFormat::odt, "page.odt"},
                                                           {OutputFormat::rtf, "page.rtf"},
                                                           {OutputFormat::html, "page.html"}}) {
        DocumentConverter::convert(dir / "page.webarchive", target, dir / name);
        EXPECT_NE(pandocMarkdown(dir / name).find("mooring fees"), std::string::npos) << name;
    }
}

TEST(WebArchive, pageIsDecodedWithItsEncodingName)
{
    const QString words = QStringLiteral("Grüße, café, naïve");
    struct Case {
        const char* what;
        QByteArray page;
        QString encoding;
        QString expected;
    };
    const QString html = QStringLiteral("<html><body><p>%1</p></body></html>");
    const Case cases[] = {
        {"UTF-8", html.arg(words).toUtf8(), QStringLiteral("UTF-8"), words},
        {"no name (UTF-8)", html.arg(words).toUtf8(), QString(), words},
        {"UTF-16", utf16WithMark(html.arg(QStringLiteral("Привет, 世界"))), QStringLiteral("utf-16"),
         QStringLiteral("Привет, 世界")},
        {"ISO-8859-1", html.arg(words).toLatin1(), QStringLiteral("ISO-8859-1"), words},
        // Browsers name Latin-1 pages windows-1252, whose 0x80–0x9F are printable (0x80 is the euro sign).
        {"windows-1252", html.arg(words).toLatin1() + "<p>\x80 5</p>", QStringLiteral("windows-1252"),
         words + QStringLiteral("\n€ 5")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeBytes(dir / "page.webarchive", webArchive(c.page, c.encoding));
        fs::remove(dir / "page.txt");
        DocumentConverter::convert(dir / "page.webarchive", OutputFormat::txt, dir / "page.txt");
        EXPECT_EQ(QString::fromStdString(readFile(dir / "page.txt")).trimmed(), c.expected) << c.what;
    }
}

/// A property list written by hand: `objects` after the magic, then the offset table and the trailer.
QByteArray handWritten(const std::vector<QByteArray>& objects, qsizetype top = 0)
{
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        table.append(static_cast<char>(out.size()));
        out.append(object);
    }
    const auto tableOffset = static_cast<char>(out.size());
    out.append(table);
    out.append(QByteArray(6, '\0'));
    out.append('\x01'); // offset size
    out.append('\x01'); // reference size
    out.append(QByteArray(7, '\0') + static_cast<char>(objects.size()));
    out.append(QByteArray(7, '\0') + static_cast<char>(top));
    out.append(QByteArray(7, '\0') + tableOffset);
    return out;
}

TEST(WebArchive, damagedArchivesAreRefused)
{
    const QByteArray good = webArchive("<html><body><p>Fine</p></body></html>");
    const qsizetype tableOffset =
        static_cast<unsigned char>(good[good.size() - 1]) | static_cast<unsigned char>(good[good.size() - 2]) << 8;
    std::vector<std::pair<std::string, QByteArray>> cases;
    cases.emplace_back("wrong magic", QByteArray("bplist01") + good.mid(8));
    cases.emplace_back("only the magic", QByteArray("bplist00"));
    {
        QByteArray outside = good;
        outside[tableOffset] = '\x7f'; // the top object's offset, far past the file
        cases.emplace_back("offset out of range", outside);
        QByteArray intoTable = good;
        intoTable.replace(tableOffset, 4,
                          QByteArray("\0\0", 2) + QByteArray(1, char(tableOffset >> 8)) +
                              QByteArray(1, char(tableOffset & 0xFF)));
        cases.emplace_back("offset into the offset table", intoTable);
        QByteArray hugeCount = good;
        hugeCount.replace(good.size() - 24, 8, QByteArray("\x7f\xff\xff\xff\xff\xff\xff\xff", 8));
        cases.emplace_back("absurd object count", hugeCount);
        QByteArray badTop = good;
        badTop[good.size() - 9] = '\x7f';
        cases.emplace_back("top object out of range", badTop);
    }
    // An array holding itself, and a dictionary whose value is the dictionary.
    cases.emplace_back("cyclic array", handWritten({QByteArray("\xa1\x00", 2)}));
    cases.emplace_back("cyclic dictionary",
                       handWritten({QByteArray("\xd1\x01\x00", 3), QByteArray("\x5f\x10\x0fWebMainResource", 18)}));
    // Forty arrays each holding the next one twice: a small file that unfolds into 2^40 values.
    {
        std::vector<QByteArray> objects;
        for (int i = 0; i < 40; ++i)
            objects.push_back(QByteArray("\xa2") + char(i + 1) + char(i + 1));
        objects.push_back(QByteArray("\x09"));
        cases.emplace_back("exponential sharing", handWritten(objects));
    }
    cases.emplace_back("array count past the file",
                       handWritten({QByteArray("\xaf\x13\x00\x00\x00\x00\x7f\xff\xff\xff", 10)}));
    cases.emplace_back("data length past the file", handWritten({QByteArray("\x4f\x12\x7f\xff\xff\xff", 6)}));
    cases.emplace_back("no main resource", binaryPlist(plistDict({{QStringLiteral("Other"), plistString("x")}})));
    cases.emplace_back("main resource without data",
                       binaryPlist(plistDict({{QStringLiteral("WebMainResource"),
                                               plistDict({{QStringLiteral("WebResourceData"), plistString("x")}})}})));
    // Plain text is no web archive, whatever its name says.
    cases.emplace_back("plain text", QByteArray("Just some words, not an archive.\n"));
    for (qsizetype length : {qsizetype(9), qsizetype(40), good.size() / 2, good.size() - 1, good.size() - 33})
        cases.emplace_back("truncated to " + std::to_string(length), good.left(length));

    TempDir dir;
    for (const auto& [what, bytes] : cases) {
        writeBytes(dir / "page.webarchive", bytes);
        expectUnreadable(dir / "page.webarchive", what);
    }

    // The property list reader refuses each for its own reason (not for an earlier, incidental one).
    const std::pair<std::string, std::string> reasons[] = {
        {"wrong magic", "no binary property list"},
        {"offset out of range", "object offset out of range"},
        {"offset into the offset table", "object offset out of range"},
        {"absurd object count", "bad trailer"},
        {"top object out of range", "bad trailer"},
        {"cyclic array", "an object contains itself"},
        {"cyclic dictionary", "an object contains itself"},
        {"exponential sharing", "too many values"},
        {"array count past the file", "count past the objects"},
        {"data length past the file", "count past the objects"},
    };
    for (const auto& [what, reason] : reasons) {
        const auto found = std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return c.first == what; });
        ASSERT_NE(found, cases.end()) << what;
        try {
            BinaryPlist::parse(found->second);
            ADD_FAILURE() << what << " was parsed";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << what << ": " << error.what();
        }
    }
}

TEST(WebArchive, dataReferencedManyTimesIsHeldOnce)
{
    // An array of a thousand references to one 1 MiB data object: a copy per reference would take 1 GiB.
    constexpr int references = 1000;
    QByteArray list("bplist00");
    list.append("\xaf\x12");
    list.append(QByteArray("\0\0", 2) + char(references >> 8) + char(references & 0xFF));
    list.append(QByteArray(references, '\x01'));
    const auto dataOffset = static_cast<std::uint32_t>(list.size());
    list.append(QByteArray("\x4f\x12\x00\x10\x00\x00", 6));
    list.append(QByteArray(1 << 20, 'x'));
    const auto table = static_cast<std::uint32_t>(list.size());
    auto appendBigEndian = [&](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            list.append(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    appendBigEndian(8, 4);
    appendBigEndian(dataOffset, 4);
    list.append(QByteArray(6, '\0'));
    list.append("\x04\x01");
    appendBigEndian(2, 8);
    appendBigEndian(0, 8);
    appendBigEndian(table, 8);

    const BinaryPlist::Value value = BinaryPlist::parse(list);
    ASSERT_EQ(value.type, BinaryPlist::Value::Type::array);
    ASSERT_EQ(value.array.size(), std::size_t(references));
    EXPECT_EQ(value.array.back().data.size(), 1 << 20);
    EXPECT_TRUE(value.array.front().data.isSharedWith(value.array.back().data));
}

TEST(WebArchive, everyTruncationAndCorruptionIsReadOrRefused)
{
    // A damaged archive may still hold a readable page; what matters is that it is read or refused with the
    // sentence, never a crash, a hang or another error.
    const QByteArray good = webArchive("<html><body><p>Fine</p></body></html>");
    TempDir dir;
    auto check = [&](const QByteArray& bytes, const std::string& what) {
        writeBytes(dir / "page.webarchive", bytes);
        fs::remove(dir / "out.txt");
        try {
            DocumentConverter::convert(dir / "page.webarchive", OutputFormat::txt, dir / "out.txt");
        } catch (const ConvertError& error) {
            EXPECT_STREQ(error.what(), "Couldn't read this document") << what;
        }
    };
    for (qsizetype length = 0; length < good.size(); ++length)
        check(good.left(length), "prefix of " + std::to_string(length));
    std::mt19937 random(20261217);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()))] =
                static_cast<char>(random() & 0xFF);
        check(bytes, "round " + std::to_string(round));
    }
}

} // namespace
} // namespace morphlane
