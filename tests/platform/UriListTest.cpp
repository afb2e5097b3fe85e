#include "platform/UriList.h"

#include <gtest/gtest.h>

using namespace morphlane;
using Paths = std::vector<std::filesystem::path>;

TEST(UriList, LocalFilesInOrderDecodedCommentsAndForeignUrisSkipped)
{
    const std::string list = "# copied by a file manager\r\n"
                             "file:///home/ana/b%20two.txt\r\n"
                             "https://example.org/x.png\r\n"
                             "file://localhost/home/ana/%C3%BCml%23%25.png\r\n"
                             "file://otherhost/home/ana/remote.png\r\n"
                             "sftp://host/home/ana/y.png\r\n"
                             "\r\n"
                             "FILE:///home/ana/a.txt";
    EXPECT_EQ(pathsFromUriList(list), (Paths{"/home/ana/b two.txt", "/home/ana/\xC3\xBCml#%.png", "/home/ana/a.txt"}));
}

TEST(UriList, MalformedUrisAreSkipped)
{
    for (const char* uri : {"file:relative/path", "file://", "file:///broken%2", "file:///bad%zz", "file:///nul%00x",
                            "/plain/path", ""}) {
        SCOPED_TRACE(uri);
        EXPECT_TRUE(pathsFromUriList(uri).empty());
    }
}

TEST(UriList, QueryAndFragmentAreNotPartOfThePath)
{
    EXPECT_EQ(pathFromFileUri("file:///tmp/a.txt?x=1#frag"), std::filesystem::path("/tmp/a.txt"));
}

TEST(UriList, GnomeCopiedFiles)
{
    EXPECT_EQ(pathsFromGnomeCopiedFiles("copy\nfile:///a/one.txt\nfile:///a/two%20.txt"),
              (Paths{"/a/one.txt", "/a/two .txt"}));
    EXPECT_EQ(pathsFromGnomeCopiedFiles("cut\nfile:///a/one.txt\n"), (Paths{"/a/one.txt"}));
    EXPECT_TRUE(pathsFromGnomeCopiedFiles("file:///a/one.txt\nfile:///a/two.txt").empty());
    EXPECT_TRUE(pathsFromGnomeCopiedFiles("copy").empty());
}
