#include "ImageFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"

#include <gtest/gtest.h>
#include <map>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

// Each fixture PDF carries its own name as text, so the merged text shows the page order.
fs::path namedPDF(const fs::path& dir, const std::string& name, int pages = 1)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= pages; ++i)
        texts.push_back("from " + name.substr(0, name.size() - 4) + (pages > 1 ? " p" + std::to_string(i) : ""));
    writeTextPDF(dir / name, texts);
    return dir / name;
}

// The fixture texts found in `text`, in the order they appear.
std::vector<std::string> textOrder(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '\f') // pdftotext starts each further page with a form feed
            line.erase(0, 1);
        if (line.rfind("from ", 0) == 0)
            found.push_back(line.substr(5));
    }
    return found;
}

std::string mergeError(const std::vector<fs::path>& pdfs)
{
    try {
        Converter::mergePDFs(pdfs, {});
    } catch (const ConvertError& error) {
        return error.message();
    }
    return "no error";
}

// A stream's data as a reader gets it: decoded where qpdf decodes losslessly, as stored otherwise (JPEG).
std::string streamData(QPDFObjectHandle stream)
{
    const auto data = stream.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode")
                          ? stream.getRawStreamData()
                          : stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// What a page shows: its content stream, then each image by name with its soft mask.
std::vector<std::string> pageData(QPDFPageObjectHelper page)
{
    Pl_Buffer contents("contents");
    page.pipeContents(&contents);
    auto buffer = contents.getBufferSharedPointer();
    std::vector<std::string> data = {
        std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize())};
    for (auto& [name, image] : page.getImages()) {
        data.push_back(name + " " + image.getDict().getKey("/Filter").unparse());
        data.push_back(streamData(image));
        if (image.getDict().hasKey("/SMask"))
            data.push_back(streamData(image.getDict().getKey("/SMask")));
    }
    return data;
}

std::vector<std::vector<std::string>> pagesData(const fs::path& file)
{
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::vector<std::vector<std::string>> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        pages.push_back(pageData(page));
    return pages;
}

TEST(MergePDFs, PagesFollowTheFileManagersNameOrder)
{
    TempDir dir;
    const std::vector<fs::path> given = {namedPDF(dir.path(), "b.pdf"), namedPDF(dir.path(), "Chapter 10.pdf"),
                                         namedPDF(dir.path(), "chapter 9.pdf", 2), namedPDF(dir.path(), "a.pdf")};

    const fs::path out = Converter::mergePDFs(given, {});

    EXPECT_EQ(out, dir / "Combined PDFs.pdf");
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(textOrder(pdfText(out)),
              (std::vector<std::string>{"a", "b", "chapter 9 p1", "chapter 9 p2", "Chapter 10"}));
}

TEST(MergePDFs, EqualNamesKeepTheGivenOrderAndTheFirstGivenFolderHoldsTheResult)
{
    TempDir dir;
    for (const char* sub : {"X", "Y", "Z"})
        fs::create_directory(dir / sub);
    writeTextPDF(dir / "X" / "z.pdf", {"from z"});
    writeTextPDF(dir / "Y" / "a.pdf", {"from Y a"});
    writeTextPDF(dir / "Z" / "a.pdf", {"from Z a"});

    const fs::path out = Converter::mergePDFs({dir / "X" / "z.pdf", dir / "Z" / "a.pdf", dir / "Y" / "a.pdf"}, {});

    EXPECT_EQ(out, dir / "X" / "Combined PDFs.pdf");
    EXPECT_EQ(textOrder(pdfText(out)), (std::vector<std::string>{"Z a", "Y a", "z"}));
}

TEST(MergePDFs, TakenNamesAndTheOutputFolder)
{
    TempDir dir;
    const std::vector<fs::path> given = {namedPDF(dir.path(), "a.pdf"), namedPDF(dir.path(), "b.pdf")};

    EXPECT_EQ(Converter::mergePDFs(given, {}), dir / "Combined PDFs.pdf");
    EXPECT_EQ(Converter::mergePDFs(given, {}), dir / "Combined PDFs 2.pdf");
    fs::create_directory(dir / "Combined PDFs 3.pdf");
    EXPECT_EQ(Converter::mergePDFs(given, {}), dir / "Combined PDFs 4.pdf");

    fs::create_directory(dir / "out");
    ConvertOptions options;
    options.outputDir = dir / "out";
    EXPECT_EQ(Converter::mergePDFs(given, options), dir / "out" / "Combined PDFs.pdf");
}

TEST(MergePDFs, ManyMoreFilesThanTheProcessMayHaveOpen)
{
    TempDir dir;
    std::vector<fs::path> given;
    for (int i = 1; i <= 80; ++i) // (sorted by value: part 1, part 2, …, part 10, …)
        given.push_back(namedPDF(dir.path(), "part " + std::to_string(i) + ".pdf"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Room for what the process has open now and a few more, far fewer than the files merged.
    const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(open + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    fs::path out;
    EXPECT_NO_THROW(out = Converter::mergePDFs(given, {}));
    ::setrlimit(RLIMIT_NOFILE, &saved);

    const auto order = textOrder(pdfText(out));
    ASSERT_EQ(order.size(), 80u);
    EXPECT_EQ(order.front(), "part 1");
    EXPECT_EQ(order[9], "part 10");
    EXPECT_EQ(order.back(), "part 80");
}

TEST(MergePDFs, EveryStreamArrivesWholeFromMoreFilesThanStayOpenAtOnce)
{
    TempDir dir;
    // Pictures stored with Flate, as JPEG and with a soft mask, a different size in each file, so a page that
    // took another file's stream would show.
    std::vector<fs::path> given;
    std::vector<std::vector<std::string>> expected;
    for (int i = 1; i <= 12; ++i) {
        FixturePDF pdf;
        FixtureImage picture = photoImage(40 + i, 30 + i);
        if (i % 3 == 1)
            picture.jpegQuality = 80;
        if (i % 3 == 2)
            picture.softMask = std::vector<std::uint8_t>(picture.samples.begin(),
                                                         picture.samples.begin() + picture.width * picture.height);
        FixturePage photo = textPage("from file " + std::to_string(i));
        photo.image = picture;
        pdf.pages = {photo, textPage("from file " + std::to_string(i) + " again")};
        given.push_back(dir / ("file " + std::to_string(i) + ".pdf"));
        writePDF(given.back(), pdf);
        for (auto& page : pagesData(given.back()))
            expected.push_back(page);
    }

    const fs::path out = Converter::mergePDFs(given, {});

    EXPECT_TRUE(qpdfCheck(out));
    const auto merged = pagesData(out);
    ASSERT_EQ(merged.size(), expected.size());
    for (std::size_t page = 0; page < merged.size(); ++page)
        EXPECT_EQ(merged[page], expected[page]) << "page " << page + 1;
}

TEST(MergePDFs, PagesKeepRotationsInheritedInTheirSource)
{
    TempDir dir;
    FixturePDF turned;
    turned.inheritedRotate = 90;
    turned.pages = {textPage("from a"), textPage("from a again", 180)};
    writePDF(dir / "a.pdf", turned);
    namedPDF(dir.path(), "b.pdf");

    const fs::path out = Converter::mergePDFs({dir / "b.pdf", dir / "a.pdf"}, {});

    EXPECT_EQ(pdfRotations(out), (std::vector<int>{90, 180, 0}));
}

TEST(MergePDFs, EmptyPDFsAddNothingAndRestrictedPDFsMerge)
{
    TempDir dir;
    writePDF(dir / "empty.pdf", FixturePDF{});
    writeRestrictedPDF(dir / "restricted.pdf", "from restricted");
    namedPDF(dir.path(), "a.pdf");

    const fs::path out = Converter::mergePDFs({dir / "empty.pdf", dir / "restricted.pdf", dir / "a.pdf"}, {});

    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(textOrder(pdfText(out)), (std::vector<std::string>{"a", "restricted"}));
}

TEST(MergePDFs, AnUnusableInputNamesItselfAndNothingIsWritten)
{
    TempDir dir;
    std::vector<fs::path> given;
    for (const char* name : {"a.pdf", "b.pdf", "d.pdf", "e.pdf"})
        given.push_back(namedPDF(dir.path(), name));
    given.insert(given.begin() + 2, dir / "c.pdf");
    const auto withC = [&](auto write) {
        write(dir / "c.pdf");
        return mergeError(given);
    };

    EXPECT_EQ(withC([](const fs::path& f) { writeLockedPDF(f); }), "c.pdf is password protected");
    EXPECT_EQ(withC([](const fs::path& f) { writeFile(f, std::string(3000, '\x17')); }), "Couldn't open c.pdf");
    EXPECT_EQ(withC([](const fs::path& f) { writeFile(f, ""); }), "Couldn't open c.pdf");
    EXPECT_EQ(withC([&](const fs::path& f) { writeTruncated(given[0], f, 0.1); }), "Couldn't open c.pdf");
    EXPECT_EQ(withC([](const fs::path& f) { fs::remove(f); }), "Couldn't open c.pdf");
    EXPECT_FALSE(fs::exists(dir / "Combined PDFs.pdf"));
    EXPECT_EQ(mergeError({}), "No PDFs to merge");
}

TEST(MergeImages, OnePagePerImageInTheGivenOrder)
{
    TempDir dir;
    fs::create_directory(dir / "b");
    save(markedPicture(20, 10), dir / "IMG_2.png");
    save(markedPicture(30, 10), dir / "b" / "IMG_10.jpg");
    save(markedPicture(40, 10), dir / "IMG_1.png");
    fs::create_directory(dir / "Combined Images.pdf");

    const fs::path out =
        Converter::mergeImagesToPDF({dir / "IMG_2.png", dir / "b" / "IMG_10.jpg", dir / "IMG_1.png"}, {});

    EXPECT_EQ(out, dir / "Combined Images 2.pdf");
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(pdfPageSizes(out), (std::vector<std::pair<double, double>>{{20, 10}, {30, 10}, {40, 10}}));
}

TEST(MergeImages, FailuresNameTheImageAndWriteNothing)
{
    TempDir dir;
    save(markedPicture(20, 10), dir / "a.png");
    writeFile(dir / "b.png", "not an image");
    const auto errorOf = [](const std::vector<fs::path>& images) {
        try {
            Converter::mergeImagesToPDF(images, {});
        } catch (const ConvertError& error) {
            return error.message();
        }
        return std::string("no error");
    };

    EXPECT_EQ(errorOf({}), "No images to merge");
    EXPECT_EQ(errorOf({dir / "a.png", dir / "b.png"}), "Couldn't read b.png");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"a.png", "b.png"}));
}

} // namespace
