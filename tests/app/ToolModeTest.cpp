// The command-line tool mode, run as a real process without a display.
#include "TestSupport.h"
#include "app/CommandLine.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace morphlane;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

class ToolModeTest : public ::testing::Test {
protected:
    // Runs the program with `arguments` in the test's folder, with its own settings and no display.
    Outcome run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(dir.path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        process.start(MORPHLANE_EXECUTABLE, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString()};
    }

    fs::path config() const { return dir / "config"; }

    fs::path image(const std::string& name)
    {
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string())));
        return dir / name;
    }

    fs::path pdf(const std::string& name)
    {
        QPdfWriter writer(QString::fromStdString((dir / name).string()));
        QPainter painter(&writer);
        painter.drawText(100, 100, "page one");
        writer.newPage();
        painter.drawText(100, 100, "page two");
        return dir / name;
    }

    test::TempDir dir;
};

} // namespace

TEST_F(ToolModeTest, UnknownToolListsTheToolsAndExitsWithTwo)
{
    const Outcome outcome = run({"--run", "rotate.left", QString::fromStdString(image("a.png").string())});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, CommandLine::unknownToolLine("rotate.left") + "\n");
}

TEST_F(ToolModeTest, ResetRemovesTheLoginItemAndNothingElseRuns)
{
    const fs::path entry = config() / "autostart" / "morphlane.desktop";
    fs::create_directories(entry.parent_path());
    test::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=morphlane\n");
    const Outcome outcome = run({"--reset", "--run", "crop.1x1", QString::fromStdString(image("b.png").string())});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(dir / "b (1x1).png"));
    EXPECT_EQ(run({"--reset"}).exitCode, 0); // nothing left to remove
}

TEST_F(ToolModeTest, RunsOneToolAndPrintsOneLine)
{
    image("photo.png");
    pdf("doc.pdf");
    struct Case {
        const char* tool;
        const char* file; // relative to the test folder, which is the current folder
        std::string line;
    };
    const Case cases[] = {
        {"crop.1x1", "photo.png", "OK " + (dir / "photo (1x1).png").string()},
        {"rotate.rotated", "doc.pdf", "OK " + (dir / "doc (rotated).pdf").string()},
        {"crop.1x1", "doc.pdf", "ERR This tool doesn't work on this file"},
        {"rotate.flipped", "doc.pdf", "ERR PDFs can't be flipped"},
        {"mute", "photo.png", "ERR Mute is for videos"},
        {"mute", "doc.pdf", "ERR This tool doesn't work on this file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.file);
        const Outcome outcome = run({"--run", c.tool, c.file});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, c.line + "\n");
    }
    EXPECT_TRUE(fs::exists(dir / "photo (1x1).png"));
    EXPECT_TRUE(fs::exists(dir / "doc (rotated).pdf"));
}

TEST_F(ToolModeTest, MutesAVideo)
{
    const std::string clip = (dir / "clip.mp4").string();
    ASSERT_EQ(test::runCommand("ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i "
                               "sine=duration=1 -shortest -pix_fmt yuv420p " +
                               test::shellQuote(clip)),
              0);
    const Outcome outcome = run({"--run", "mute", QString::fromStdString(clip)});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "OK " + (dir / "clip (muted).mp4").string() + "\n");
}

TEST_F(ToolModeTest, ALineBreakInANameStaysInsideTheOneLine)
{
    image("x\nERR fake\t\\.png");
    const Outcome outcome = run({"--run", "crop.1x1", QString::fromUtf8("x\nERR fake\t\\.png")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "OK " + dir.path().string() + "/x\\nERR fake\\t\\\\ (1x1).png\n");
    EXPECT_TRUE(fs::exists(dir / "x\nERR fake\t\\ (1x1).png"));
}

TEST_F(ToolModeTest, TakesTheOutputFolderFromTheSettings)
{
    fs::create_directories(dir / "results");
    fs::create_directories(config() / "Morphlane");
    test::writeFile(config() / "Morphlane" / "Morphlane.conf",
                    "[General]\noutputDir=" + (dir / "results").string() + "\n");
    const Outcome outcome = run({"--run", "resize.half size", QString::fromStdString(image("wide.png").string())});
    EXPECT_EQ(outcome.out, "OK " + (dir / "results" / "wide (half size).png").string() + "\n");
}

TEST_F(ToolModeTest, BadPathsGiveOneErrorLine)
{
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "album.jpg");
    test::writeFile(dir / "broken.png", "not a picture\nat all\n");
    for (const char* path : {"missing.jpg", "folder", "album.jpg", "broken.png", "missing.pdf", ""}) {
        SCOPED_TRACE(path);
        const Outcome outcome = run({"--run", "crop.1x1", path});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out.rfind("ERR ", 0), 0u) << outcome.out;
        EXPECT_GT(outcome.out.size(), 5u);
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1) << outcome.out;
        EXPECT_EQ(outcome.out.back(), '\n');
    }
}

TEST_F(ToolModeTest, RunWithoutAPathStartsNormally)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(dir.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(MORPHLANE_EXECUTABLE, {"--run", "crop.1x1"});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_FALSE(process.waitForFinished(1500)); // it keeps running, as the application does
    EXPECT_EQ(process.readAllStandardOutput(), "");
    process.kill();
    process.waitForFinished();
}
