#include "pdf/FilePool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <qpdf/FileInputSource.hh>

#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

long openDescriptors()
{
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

std::string readAt(PooledFile& file, qpdf_offset_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    file.seek(offset, SEEK_SET);
    bytes.resize(file.read(bytes.data(), length));
    return bytes;
}

// Each file's text differs at every offset from the others', so a read from the wrong file or offset shows.
std::string contentOf(int i)
{
    std::string text;
    for (int line = 0; line < 200; ++line)
        text += "file " + std::to_string(i) + " line " + std::to_string(line) + "\n";
    return text;
}

TEST(FilePool, ReadsEveryFileRightWhileHoldingFewDescriptors)
{
    TempDir dir;
    const long before = openDescriptors();
    const auto pool = std::make_shared<FilePool>(2);
    std::vector<std::shared_ptr<PooledFile>> files;
    for (int i = 0; i < 6; ++i) {
        writeFile(dir / std::to_string(i), contentOf(i));
        files.push_back(pool->open(dir / std::to_string(i)));
    }
    EXPECT_LE(openDescriptors(), before + 2);

    // Reads taking turns between the files, each closed and opened again in between, and reads continued
    // where the last one of that file ended.
    for (int round = 0; round < 3; ++round) {
        for (int i = 5; i >= 0; --i) {
            const std::string expected = contentOf(i);
            const qpdf_offset_t offset = 37 * (round + 1) + i;
            EXPECT_EQ(readAt(*files[i], offset, 50), expected.substr(offset, 50)) << "file " << i;
            std::string next(20, '\0');
            files[(i + 1) % 6]->tell(); // another file takes this one's place among the open ones
            files[(i + 2) % 6]->tell();
            next.resize(files[i]->read(next.data(), next.size()));
            EXPECT_EQ(next, expected.substr(offset + 50, 20)) << "file " << i;
            EXPECT_EQ(files[i]->getLastOffset(), offset + 50);
        }
    }
    EXPECT_LE(openDescriptors(), before + 2);
    files.clear();
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FilePool, TellsWhetherAFileChangedSinceItWasOpened)
{
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        bool unchanged;
    };
    const std::vector<Case> cases = {
        {"none", [](const fs::path&) {}, true},
        {"appended", [](const fs::path& f) { writeFile(f, contentOf(1) + "more"); }, false},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, 10); }, false},
        {"replaced by another file of the same size",
         [](const fs::path& f) {
             writeFile(f.string() + ".new", contentOf(2));
             fs::rename(f.string() + ".new", f);
         },
         false},
        {"deleted", [](const fs::path& f) { fs::remove(f); }, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / "a", contentOf(1));
        const auto pool = std::make_shared<FilePool>(1);
        const auto file = pool->open(dir / "a");
        c.apply(dir / "a");
        EXPECT_EQ(file->unchanged(), c.unchanged) << c.change;
    }
}

TEST(FilePool, AFileThatCannotBeOpenedAgainFailsItsRead)
{
    TempDir dir;
    writeFile(dir / "a", contentOf(1));
    writeFile(dir / "b", contentOf(2));
    const auto pool = std::make_shared<FilePool>(1);
    EXPECT_ANY_THROW(pool->open(dir / "missing"));
    const auto a = pool->open(dir / "a");
    const auto b = pool->open(dir / "b"); // closes a
    fs::remove(dir / "a");

    EXPECT_FALSE(a->failed());
    EXPECT_ANY_THROW(readAt(*a, 0, 10));
    EXPECT_TRUE(a->failed());
    EXPECT_EQ(readAt(*b, 5, 10), contentOf(2).substr(5, 10));
    EXPECT_FALSE(b->failed());
}

// The pool reads through buffers of its own (as large as the file when that is smaller); what qpdf sees must be
// what its own file source gives, also across the buffer's edges, for reads larger than the buffer, at and past
// the end, and for the line-end search. Files far larger than the buffer, a little larger, and smaller.
TEST(FilePool, ReadsAsQpdfsOwnFileSourceDoes)
{
    for (const std::size_t wanted : {600 * 1024, 130 * 1024, 7000, 100}) {
        SCOPED_TRACE("file of " + std::to_string(wanted) + " bytes");
        TempDir dir;
        std::string content;
        std::mt19937 random(7);
        while (content.size() < wanted) {
            content += "obj " + std::to_string(random() % 100000);
            content += random() % 3 == 0 ? "\r\n" : random() % 2 ? "\n" : " ";
            if (random() % 50 == 0)
                content += std::string(random() % (wanted / 30), 'x');
        }
        const fs::path file = dir / "pdf";
        writeFile(file, content);

        const auto pool = std::make_shared<FilePool>(1);
        const auto pooled = pool->open(file);
        FileInputSource plain(file.c_str());
        const auto size = static_cast<qpdf_offset_t>(content.size());
        for (int step = 0; step < 3000; ++step) {
            const int operation = static_cast<int>(random() % 6);
            if (operation <= 1) {
                const qpdf_offset_t to = static_cast<qpdf_offset_t>(random() % (content.size() + 100));
                pooled->seek(to, SEEK_SET);
                plain.seek(to, SEEK_SET);
            } else if (operation == 2) {
                const qpdf_offset_t back = -static_cast<qpdf_offset_t>(random() % std::min<std::size_t>(5000, size));
                pooled->seek(back, SEEK_END);
                plain.seek(back, SEEK_END);
            } else if (operation == 3) {
                EXPECT_EQ(pooled->findAndSkipNextEOL(), plain.findAndSkipNextEOL()) << "step " << step;
            } else {
                const std::size_t length =
                    operation == 4 ? random() % 300 : random() % std::max<std::size_t>(400 * 1024, 2 * wanted);
                std::string a(length, '\0');
                std::string b(length, '\0');
                a.resize(pooled->read(a.data(), length));
                b.resize(plain.read(b.data(), length));
                ASSERT_EQ(a, b) << "step " << step;
                EXPECT_EQ(pooled->getLastOffset(), plain.getLastOffset()) << "step " << step;
                if (!a.empty() && random() % 4 == 0) {
                    pooled->unreadCh(a.back());
                    plain.unreadCh(b.back());
                }
            }
            ASSERT_EQ(pooled->tell(), plain.tell()) << "step " << step;
        }
        EXPECT_LE(pooled->tell(), size + 100);
        EXPECT_FALSE(pooled->failed());
        EXPECT_ANY_THROW(pooled->seek(-1, SEEK_SET));
    }
}

} // namespace
