#include "pdf/FilePool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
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

} // namespace
