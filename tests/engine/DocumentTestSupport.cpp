#include "DocumentTestSupport.h"

#include "TestSupport.h"
#include "document/StyledTextData.h"
#include "document/ZipPackage.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace morphlane::test {

void pandocConvert(const std::filesystem::path& input, const std::filesystem::path& output,
                   const std::string& extraArguments)
{
    std::string log;
    const int status = runCommand(
        "pandoc " + extraArguments + " " + shellQuote(input.string()) + " -o " + shellQuote(output.string()), &log);
    ASSERT_EQ(status, 0) << log;
}

std::string pandocMarkdown(const std::filesystem::path& document, const std::string& from)
{
    std::string out;
    const int status = runCommand("pandoc --wrap=none " + (from.empty() ? std::string() : "-f " + from + " ") +
                                      "-t markdown-smart " + shellQuote(document.string()) + " 2>/dev/null",
                                  &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::string pdfText(const std::filesystem::path& pdf, const std::string& extraArguments)
{
    std::string out;
    const int status = runCommand("pdftotext " + extraArguments + " " + shellQuote(pdf.string()) + " -", &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::vector<std::string> pdfPageTexts(const std::filesystem::path& pdf)
{
    std::vector<std::string> pages;
    for (int page = 1; page <= pdfPageCount(pdf); ++page)
        pages.push_back(pdfText(pdf, "-f " + std::to_string(page) + " -l " + std::to_string(page)));
    return pages;
}

int pdfPageCount(const std::filesystem::path& pdf)
{
    std::string out;
    if (runCommand("qpdf --show-npages " + shellQuote(pdf.string()), &out) != 0)
        return -1;
    return std::stoi(out);
}

bool pdfIsSound(const std::filesystem::path& pdf)
{
    std::string out;
    return runCommand("qpdf --check " + shellQuote(pdf.string()), &out) == 0;
}

QFont fontAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().font();
}

const QTextDocument& qtDocument(const StyledText& text)
{
    return text.data().document;
}

namespace {

const char* odtNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

} // namespace

void writeOdt(const std::filesystem::path& file, const QByteArray& automaticStyles, const QByteArray& text,
              const QByteArray& styles)
{
    const QByteArray content = QByteArray("<?xml version=\"1.0\"?><office:document-content ") + odtNamespaces +
                               "><office:automatic-styles>" + automaticStyles +
                               "</office:automatic-styles><office:body><office:text>" + text +
                               "</office:text></office:body></office:document-content>";
    std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("content.xml"), content}};
    if (!styles.isEmpty())
        entries.emplace_back(QStringLiteral("styles.xml"),
                             QByteArray("<?xml version=\"1.0\"?><office:document-styles ") + odtNamespaces + ">" +
                                 styles + "</office:document-styles>");
    writeFile(file, ZipPackage::write(entries, {QStringLiteral("mimetype")}).toStdString());
}

} // namespace morphlane::test
