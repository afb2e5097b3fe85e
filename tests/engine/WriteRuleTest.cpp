// The one write rule of every result: a hidden temporary beside the result that takes a free name with a
// no-replace rename (the next free one when the name was taken meanwhile), nothing left behind by a failure or
// an interruption, and one sentence for a folder that is gone, locked or full, the same on every route.
#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/ImageConverter.h"
#include "engine/NewFile.h"
#include "engine/PDFTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using namespace std::chrono_literals;

bool haveFFmpeg()
{
    return fs::exists("/usr/bin/ffmpeg");
}

/// Sources for every route, made once: a noisy picture (its PNG does not compress below a few kilobytes), a
/// text document, PDFs of one and two picture pages, a tone and two short clips.
class Sources {
public:
    static const Sources& get()
    {
        static const Sources sources;
        return sources;
    }
    fs::path operator/(const std::string& name) const { return m_dir / name; }
    const fs::path& dir() const { return m_dir; }

private:
    Sources()
        : m_dir(fs::temp_directory_path() / ("morphlane-write-sources-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
        vips::VImage noise = vips::VImage::gaussnoise(240, 160, vips::VImage::option()->set("sigma", 60))
                                 .bandjoin({vips::VImage::gaussnoise(240, 160), vips::VImage::gaussnoise(240, 160)})
                                 .cast(VIPS_FORMAT_UCHAR);
        test::save(noise, m_dir / "pic.png");
        ImageConverter::makePDF({m_dir / "pic.png"}, m_dir / "scan.pdf");
        ImageConverter::makePDF({m_dir / "pic.png", m_dir / "pic.png"}, m_dir / "two.pdf");
        std::string text;
        std::uint32_t x = 7;
        for (int line = 0; line < 400; ++line) {
            for (int word = 0; word < 8; ++word) {
                for (int letter = 0; letter < 6; ++letter) {
                    x = x * 1664525 + 1013904223;
                    text += static_cast<char>('a' + (x >> 24) % 26);
                }
                text += ' ';
            }
            text += '\n';
        }
        test::writeFile(m_dir / "notes.txt", text);
        std::vector<std::string> pages;
        for (int page = 0; page < 200; ++page)
            pages.push_back(text.substr(static_cast<std::size_t>(page) * 100, 90));
        test::writeTextPDF(m_dir / "text.pdf", pages);
        test::markedPicture(1200, 800).jpegsave((m_dir / "photo.jpg").c_str(), vips::VImage::option()->set("Q", 100));
        test::makeMedia("-f lavfi -i sine=d=1", m_dir / "tone.wav");
        test::makeMedia("-f lavfi -i testsrc=d=1:s=160x120 -f lavfi -i sine=d=1 -c:v libx264 -c:a aac -f mov",
                        m_dir / "clip.mov");
        test::makeMedia("-f lavfi -i testsrc=d=1:s=160x120 -f lavfi -i sine=d=1 -c:v ffv1 -c:a flac",
                        m_dir / "clip.mkv");
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
    }
    ~Sources()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

/// One route: the helper's command for an output folder, the result's name, and whether it needs ffmpeg.
struct Route {
    const char* name;
    std::vector<std::string> (*command)(const std::string& out);
    const char* result;
    bool ffmpeg = false;
};

std::string source(const char* name)
{
    return (Sources::get() / name).string();
}

const Route routes[] = {
    {"ImageToPNG",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("pic.png"), "png", o};
     },
     "pic.png"},
    {"ImageToPDF",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("pic.png"), "pdf", o};
     },
     "pic.pdf"},
    {"DocumentToDOCX",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("notes.txt"), "docx", o};
     },
     "notes.docx"},
    {"DocumentToRTF",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("notes.txt"), "rtf", o};
     },
     "notes.rtf"},
    {"DocumentToPDF",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("notes.txt"), "pdf", o};
     },
     "notes.pdf"},
    {"PDFPage",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("scan.pdf"), "png", o};
     },
     "scan.png"},
    {"PDFPages",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("two.pdf"), "png", o};
     },
     "two - page 1.png"},
    {"PDFText",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("text.pdf"), "txt", o};
     },
     "text.txt"},
    {"AudioReencoded",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("tone.wav"), "m4a", o};
     },
     "tone.m4a"},
    {"VideoExport",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("clip.mov"), "mp4", o};
     },
     "clip.mp4"},
    {"FFmpegProgram",
     [](const std::string& o) -> std::vector<std::string> {
         return {"convert", source("clip.mkv"), "mp4", o};
     },
     "clip.mp4", true},
    {"PDFRotation",
     [](const std::string& o) -> std::vector<std::string> {
         return {"rotate", source("scan.pdf"), o};
     },
     "scan (rotated).pdf"},
    {"ImageMerge",
     [](const std::string& o) -> std::vector<std::string> {
         return {"merge-images", o, source("pic.png"), source("pic.png")};
     },
     "Combined Images.pdf"},
    {"PDFMerge",
     [](const std::string& o) -> std::vector<std::string> {
         return {"merge-pdfs", o, source("scan.pdf"), source("two.pdf")};
     },
     "Combined PDFs.pdf"},
    {"MuteNatively",
     [](const std::string& o) -> std::
                                  vector<std::string> {
                                      return {"mute", source("clip.mov"), o};
                                  },
     "clip (muted).mov"},
    {"MuteWithFFmpeg",
     [](const std::string& o) -> std::
                                  vector<std::string> {
                                      return {"mute", source("clip.mkv"), o};
                                  },
     "clip (muted).mkv", true},
    {"Shrink",
     [](const std::string& o) -> std::
                                  vector<std::string> {
                                      return {"shrink", source("photo.jpg"), o};
                                  },
     "photo (smaller).jpg"},
};

/// The helper program running one engine call (see WriteHelper.cpp).
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> all = {MORPHLANE_WRITE_HELPER};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~Helper()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        ::close(m_out);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    /// The next line the helper prints, without its line feed; empty after `timeout` or at its end.
    std::string line(std::chrono::milliseconds timeout = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string text = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return text;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd pfd{m_out, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void signal(int number) { ::kill(m_pid, number); }

    /// The helper's wait status.
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_buffer;
};

/// Runs the helper to its end and returns its one line.
std::string outcome(const std::vector<std::string>& args)
{
    Helper helper(args);
    const std::string text = helper.line();
    helper.wait();
    return text;
}

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& command)
{
    options.insert(options.end(), command.begin(), command.end());
    return options;
}

std::string quoted(const std::string& text)
{
    return "\u201C" + text + "\u201D";
}

class EveryRoute : public testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        if (GetParam().ffmpeg && !haveFFmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        Sources::get();
        // The helper may run as another user: the folders must let it in.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    }
    std::vector<std::string> command(const fs::path& out) const { return GetParam().command(out.string()); }

    TempDir dir;
};

TEST_P(EveryRoute, AMissingOutputFolderIsNamedAndNotCreated)
{
    EXPECT_EQ(outcome(command(dir / "gone")), "ERR The folder " + quoted("gone") + " no longer exists.");
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST_P(EveryRoute, ALockedOutputFolderIsNamed)
{
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::string> options =
        ::getuid() == 0 ? std::vector<std::string>{"--as-nobody"} : std::vector<std::string>{};
    EXPECT_EQ(outcome(with(options, command(dir / "locked"))),
              "ERR You don't have permission to save in " + quoted("locked") + ".");
    EXPECT_THAT(test::fileNames(dir / "locked"), IsEmpty());
}

TEST_P(EveryRoute, AFullDiskIsAnErrorThatLeavesNothing)
{
    fs::create_directory(dir / "full");
    // A file size limit fails the writes the way a full disk does (EFBIG instead of ENOSPC).
    const std::string line = outcome(with({"--size-limit", "4096"}, command(dir / "full")));
    // The pages of a PDF are named one by one: the sentence names the page that did not fit.
    EXPECT_EQ(line, "ERR There isn't enough space to save " + quoted(GetParam().result) + ".");
    EXPECT_THAT(test::fileNames(dir / "full"), IsEmpty());
}

TEST_P(EveryRoute, WritesItsResultUnderItsName)
{
    fs::create_directory(dir / "out");
    const std::string line = outcome(command(dir / "out"));
    ASSERT_TRUE(line.starts_with("OK ")) << line;
    const fs::path written = line.substr(3);
    EXPECT_EQ(written.parent_path(), dir / "out");
    const std::vector<std::string> names = test::fileNames(dir / "out");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front(), written.filename().string());
    EXPECT_FALSE(names.front().starts_with(".")) << "no temporary is left";
}

// Like pages fail on every core at about the same moment: each refused write is still named as one, and the
// first page's is told.
TEST(FullDisk, PagesFailingTogetherNameTheFirstPage)
{
    TempDir dir;
    fs::create_directory(dir / "full");
    ImageConverter::makePDF(std::vector<fs::path>(16, Sources::get() / "pic.png"), dir / "same.pdf");
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(outcome(with({"--size-limit", "4096"},
                               {"convert", (dir / "same.pdf").string(), "png", (dir / "full").string()})),
                  "ERR There isn't enough space to save " + quoted("same - page 1.png") + ".");
        EXPECT_THAT(test::fileNames(dir / "full"), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, EveryRoute, testing::ValuesIn(routes),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped mid-run, the program leaves no temporary, no partial pages folder and no ffmpeg writing on.
class Interrupted : public testing::Test {
protected:
    void SetUp() override
    {
        Sources::get();
        fs::create_directory(dir / "out");
    }

    /// Runs the helper until its first progress report, stops it with `signal` and checks that it ended by it.
    void stopMidRun(const std::vector<std::string>& command, int signal = SIGTERM)
    {
        Helper helper(with({"--hold"}, command));
        ASSERT_EQ(helper.line(), "READY");
        helper.signal(signal);
        const int status = helper.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }

    TempDir dir;
};

TEST_F(Interrupted, PagesFolderIsRemoved)
{
    ASSERT_NO_FATAL_FAILURE(stopMidRun({"convert", source("two.pdf"), "png", (dir / "out").string()}));
    EXPECT_THAT(test::fileNames(dir / "out"), IsEmpty());
    // Many pages: the other pages are being rendered and written into the folder as the signal comes.
    ASSERT_NO_FATAL_FAILURE(stopMidRun({"convert", source("text.pdf"), "png", (dir / "out").string()}));
    EXPECT_THAT(test::fileNames(dir / "out"), IsEmpty());
}

TEST_F(Interrupted, MediaExportLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(stopMidRun({"convert", source("clip.mov"), "mp4", (dir / "out").string()}, SIGINT));
    EXPECT_THAT(test::fileNames(dir / "out"), IsEmpty());
}

TEST_F(Interrupted, FFmpegDiesWithItsParent)
{
    // A stand-in that announces a duration, writes part of its output and one progress line, then waits.
    const fs::path fake = dir / "ffmpeg";
    test::writeFile(fake, "#!/bin/sh\nfor out; do :; done\necho $$ > \"" + (dir / "pid").string() +
                              "\"\necho partial > \"$out\"\necho 'Duration: 00:00:10.00' >&2\n"
                              "sleep 0.5\necho out_time_us=1000000\nexec sleep 60\n");
    fs::permissions(fake, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(
        stopMidRun({"--ffmpeg", fake.string(), "convert", source("clip.mkv"), "mp4", (dir / "out").string()}));
    EXPECT_THAT(test::fileNames(dir / "out"), IsEmpty());
    const pid_t pid = std::stoi(test::readFile(dir / "pid"));
    // Gone, or a zombie left for a parent that does not reap: either way it writes nothing more.
    const auto gone = [pid] {
        std::string stat;
        if (test::runCommand("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null", &stat) != 0 || stat.empty())
            return true;
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
    };
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!gone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(gone()) << "ffmpeg outlived its parent";
}

// The name is claimed only when the finished result takes it: one that was taken meanwhile gives the next.
struct RaceCase {
    const char* name;
    const char* source;
    OutputFormat target;
    const char* taken;
    const char* result;
    bool ffmpeg = false;
};

class NameTakenMeanwhile : public testing::TestWithParam<RaceCase> {};

TEST_P(NameTakenMeanwhile, TheResultTakesTheNextFreeName)
{
    const RaceCase& c = GetParam();
    if (c.ffmpeg && !haveFFmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    if (c.ffmpeg)
        Capabilities::overrideFFmpegForTesting(fs::path("/usr/bin/ffmpeg"));
    TempDir dir;
    ConvertOptions options;
    options.outputDir = dir.path();
    std::atomic<bool> once{false};
    // The first progress report comes while the result is being written.
    const Progress takeTheName = [&](double) {
        if (once.exchange(true))
            return;
        if (std::string(c.taken).ends_with("pages"))
            fs::create_directory(dir / c.taken);
        else
            test::writeFile(dir / c.taken, "someone else's");
    };
    const fs::path src = Sources::get() / c.source;
    const auto written = Converter::convert(src, detectFileKind(src), c.target, options, takeTheName);
    Capabilities::clearFFmpegOverrideForTesting();
    EXPECT_THAT(written, ElementsAre(dir / c.result));
    EXPECT_TRUE(once);
    if (fs::is_regular_file(dir / c.taken)) {
        EXPECT_EQ(test::readFile(dir / c.taken), "someone else's");
    }
    EXPECT_EQ(test::fileNames(dir.path()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, NameTakenMeanwhile,
    testing::Values(RaceCase{"AudioReencoded", "tone.wav", OutputFormat::m4a, "tone.m4a", "tone 2.m4a"},
                    RaceCase{"VideoExport", "clip.mov", OutputFormat::mp4, "clip.mp4", "clip 2.mp4"},
                    RaceCase{"FFmpegProgram", "clip.mkv", OutputFormat::mp4, "clip.mp4", "clip 2.mp4", true},
                    RaceCase{"PDFPages", "two.pdf", OutputFormat::png, "two pages", "two pages 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteRule, ConversionsOfOneFileAtOnceEachGetAName)
{
    TempDir dir;
    ConvertOptions options;
    options.outputDir = dir.path();
    constexpr int runs = 6;
    for (const auto& [file, target] :
         {std::pair{"pic.png", OutputFormat::png}, std::pair{"notes.txt", OutputFormat::docx}}) {
        const fs::path src = Sources::get() / file;
        const FileKind kind = detectFileKind(src);
        std::vector<std::string> results(runs);
        std::barrier start(runs);
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < runs; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    try {
                        results[i] =
                            Converter::convert(src, kind, target, options, nullptr).front().filename().string();
                    } catch (const std::exception& error) {
                        results[i] = std::string("failed: ") + error.what();
                    } catch (...) {
                        results[i] = "failed: not a std::exception";
                    }
                });
        }
        // What each run gave (its name, or its error) and what the folder holds, temporaries too.
        const std::string seen = std::string(file) + " to " + fileExtension(target) + ": runs gave " +
                                 testing::PrintToString(results) + ", the folder holds " +
                                 testing::PrintToString(test::fileNames(dir.path()));
        const std::set<std::string> distinct(results.begin(), results.end());
        EXPECT_EQ(distinct.size(), std::size_t(runs)) << seen;
        for (const std::string& name : results)
            EXPECT_TRUE(fs::is_regular_file(dir / name)) << name << "; " << seen;
    }
}

// Anything at a name takes it, a dangling symbolic link too: no writer follows a link out of the folder.
TEST(WriteRule, ADanglingLinkKeepsItsNameAndNothingLandsWhereItPoints)
{
    TempDir dir;
    fs::create_directory(dir / "elsewhere");
    fs::create_directory(dir / "out");
    ConvertOptions options;
    options.outputDir = dir / "out";
    struct Case {
        const char* source;
        OutputFormat target;
        const char* name;
    };
    const Case cases[] = {
        {"pic.png", OutputFormat::jpeg, "pic"},    {"notes.txt", OutputFormat::docx, "notes"},
        {"notes.txt", OutputFormat::pdf, "notes"}, {"tone.wav", OutputFormat::m4a, "tone"},
        {"clip.mov", OutputFormat::mp4, "clip"},   {"scan.pdf", OutputFormat::png, "scan"},
    };
    for (const Case& c : cases) {
        const std::string ext = fileExtension(c.target);
        const std::string name = std::string(c.name) + "." + ext;
        fs::create_symlink(dir / "elsewhere" / name, dir / "out" / name);
        const fs::path src = Sources::get() / c.source;
        EXPECT_THAT(Converter::convert(src, detectFileKind(src), c.target, options, nullptr),
                    ElementsAre(dir / "out" / (std::string(c.name) + " 2." + ext)));
        EXPECT_TRUE(fs::is_symlink(dir / "out" / name)) << name;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            fs::remove(entry.path());
    }
    EXPECT_THAT(test::fileNames(dir / "elsewhere"), IsEmpty());
    const fs::path rotated = dir / "out" / "scan (rotated).pdf";
    fs::create_symlink(dir / "elsewhere" / "scan (rotated).pdf", rotated);
    EXPECT_EQ(PDFTools::rotate(Sources::get() / "scan.pdf", RotateOp::right, options),
              dir / "out" / "scan (rotated) 2.pdf");
    EXPECT_THAT(test::fileNames(dir / "elsewhere"), IsEmpty());
}

// The rule itself.
TEST(WriteNewFile, ReturnsTheNameTakenAndLeavesNothingAfterAFailure)
{
    TempDir dir;
    const auto fill = [](const fs::path& temporary) { test::writeFile(temporary, "result"); };
    EXPECT_EQ(writeNewFile(dir / "a.txt", fill), dir / "a.txt");
    EXPECT_EQ(writeNewFile(dir / "a.txt", fill), dir / "a 2.txt");
    // Taken while it was written: the next free name.
    EXPECT_EQ(writeNewFile(dir / "b.txt",
                           [&](const fs::path& temporary) {
                               test::writeFile(dir / "b.txt", "first");
                               fill(temporary);
                           }),
              dir / "b 2.txt");
    EXPECT_EQ(test::readFile(dir / "b.txt"), "first");
    EXPECT_THROW(writeNewFile(dir / "c.txt", [](const fs::path&) { throw ConvertError("Failed to save TXT"); }),
                 ConvertError);
    EXPECT_EQ(test::fileNames(dir.path()), (std::vector<std::string>{"a 2.txt", "a.txt", "b 2.txt", "b.txt"}));
}

TEST(WriteNewFile, StartsAsAskedAndChecksWhatWasWritten)
{
    TempDir dir;
    // A writer that creates its file itself finds the name free.
    EXPECT_EQ(writeNewFile(
                  dir / "made.bin",
                  [](const fs::path& temporary) {
                      EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
                      test::writeFile(temporary, "x");
                  },
                  NewFileStart::nameOnly),
              dir / "made.bin");
    // ...but must create it: no file is no result.
    EXPECT_EQ(test::errorOf([&] {
                  writeNewFile(
                      dir / "none.bin", [](const fs::path&) {}, NewFileStart::nameOnly);
              }),
              "Couldn't save " + quoted("none.bin") + ".");
    // A folder fills under its hidden name and appears whole.
    EXPECT_EQ(writeNewFile(
                  dir.path(), "Report pages", "",
                  [](const fs::path& temporary) {
                      EXPECT_TRUE(fs::is_directory(temporary));
                      test::writeFile(temporary / "Report - page 1.png", "page");
                  },
                  NewFileStart::folder),
              dir / "Report pages");
    EXPECT_EQ(test::readFile(dir / "Report pages" / "Report - page 1.png"), "page");
    EXPECT_THROW(writeNewFile(
                     dir.path(), "Broken pages", "",
                     [](const fs::path& temporary) {
                         test::writeFile(temporary / "Broken - page 1.png", "page");
                         throw ConvertError("Failed to save PNG");
                     },
                     NewFileStart::folder),
                 ConvertError);
    EXPECT_EQ(test::fileNames(dir.path()), (std::vector<std::string>{"Report pages", "made.bin"}));
}

TEST(WriteNewFile, SystemErrorsReadAsOneSentence)
{
    EXPECT_EQ(saveErrorSentence(ENOSPC, "/somewhere/out", "clip.mp4"),
              "There isn't enough space to save " + quoted("clip.mp4") + ".");
    EXPECT_EQ(saveErrorSentence(EDQUOT, "/somewhere/out", "clip.mp4"),
              "There isn't enough space to save " + quoted("clip.mp4") + ".");
    EXPECT_EQ(saveErrorSentence(EACCES, "/somewhere/locked/", "a.png"),
              "You don't have permission to save in " + quoted("locked") + ".");
    EXPECT_EQ(saveErrorSentence(EROFS, "/media/stick", "a.png"),
              "You don't have permission to save in " + quoted("stick") + ".");
    EXPECT_EQ(saveErrorSentence(ENOENT, "/no/such/gone", "a.png"),
              "The folder " + quoted("gone") + " no longer exists.");
    EXPECT_EQ(saveErrorSentence(EIO, "/tmp", "a.png"), "Couldn't save " + quoted("a.png") + ".");
}

} // namespace
