#include "QuickTestSupport.h"
#include "TestSupport.h"
#include "quick/QuickConvertModel.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace morphlane;
using namespace morphlane::test;
using Model = QuickConvertModel;

namespace {

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool handled;
    int selectedAfter;
};

class QuickKeys : public testing::Test {
protected:
    void SetUp() override { forgetFavorites(); }

    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        const QKeyEvent event = keyPress(key, modifiers, text);
        return model.handleKey(event, [this] { ++closes; });
    }

    void loadImages(int count)
    {
        std::vector<std::filesystem::path> urls;
        for (int i = 0; i < count; ++i) {
            urls.push_back(dir / ("image" + std::to_string(i) + ".jpg"));
            makeImage(urls.back(), 24, 16);
        }
        model.load(urls);
    }

    TempDir dir;
    Model model;
    int closes = 0;
};

TEST_F(QuickKeys, ProblemPillSwallowsMovesAndClosesOnEscape)
{
    model.load({}, Model::Problem::noSelection);
    const KeyCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "\r", true, 0}, {Qt::Key_Enter, Qt::KeypadModifier, "\r", true, 0},
        {Qt::Key_Tab, Qt::NoModifier, "\t", true, 0},    {Qt::Key_Right, Qt::NoModifier, {}, true, 0},
        {Qt::Key_Left, Qt::NoModifier, {}, true, 0},     {Qt::Key_1, Qt::NoModifier, "1", false, 0},
        {Qt::Key_Up, Qt::NoModifier, {}, false, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(press(c.key, c.modifiers, c.text), c.handled) << c.key;
        EXPECT_EQ(model.selected(), c.selectedAfter) << c.key;
    }
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickKeys, ArrowsAndTabWrapAroundTheRing)
{
    loadImages(1); // six choices: PNG, PDF, Shrink, Crop, Resize, Rotate
    ASSERT_EQ(model.choices().size(), 6u);
    model.setSelected(5);
    const KeyCase cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", true, 0},
        {Qt::Key_Left, Qt::NoModifier, {}, true, 5},
        {Qt::Key_Right, Qt::NoModifier, {}, true, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, true, 1}, // Shift+Tab still moves forward
        {Qt::Key_Down, Qt::NoModifier, {}, false, 1},
        {Qt::Key_7, Qt::NoModifier, "7", false, 1}, // beyond the six choices
        {Qt::Key_0, Qt::NoModifier, "0", false, 1},
        {Qt::Key_A, Qt::NoModifier, "a", false, 1},
        {Qt::Key_Minus, Qt::NoModifier, "-", false, 1},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(press(c.key, c.modifiers, c.text), c.handled) << c.key;
        EXPECT_EQ(model.selected(), c.selectedAfter) << c.key;
    }
    EXPECT_TRUE(std::holds_alternative<Model::Choosing>(model.phase()));
}

TEST_F(QuickKeys, DigitOpensAGroupAndEscapeStepsBack)
{
    loadImages(1);
    // Keypad digits and held modifiers pick too.
    EXPECT_TRUE(press(Qt::Key_4, Qt::KeypadModifier | Qt::ControlModifier, "4"));
    EXPECT_EQ(model.subGroup(), ToolGroup::crop);
    EXPECT_EQ(model.selected(), 0);
    EXPECT_TRUE(std::holds_alternative<Model::Choosing>(model.phase()));

    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(model.subGroup());
    EXPECT_EQ(model.current()->id(), "group.crop");
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickKeys, RunIsNeverDismissedFromTheKeyboard)
{
    loadImages(2);
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, "\r")); // converts with the selected PNG
    ASSERT_TRUE(std::holds_alternative<Model::Working>(model.phase()));
    const KeyCase cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, {}, true, 0},      {Qt::Key_Return, Qt::NoModifier, "\r", true, 0},
        {Qt::Key_Right, Qt::NoModifier, {}, true, 0},       {Qt::Key_Left, Qt::NoModifier, {}, true, 0},
        {Qt::Key_2, Qt::NoModifier, "2", false, 0},         {Qt::Key_Space, Qt::NoModifier, " ", false, 0},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", false, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(press(c.key, c.modifiers, c.text), c.handled) << c.key;
        EXPECT_EQ(model.selected(), c.selectedAfter) << c.key;
    }
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(waitForRunEnd(model));
    EXPECT_TRUE(std::holds_alternative<Model::Done>(model.phase()));
}

TEST_F(QuickKeys, DoneRevealsPreviewsAndUndoes)
{
    loadImages(1);
    EXPECT_TRUE(press(Qt::Key_1, Qt::NoModifier, "1"));
    ASSERT_TRUE(waitForRunEnd(model));
    const auto* done = std::get_if<Model::Done>(&model.phase());
    ASSERT_TRUE(done);
    ASSERT_EQ(done->results.size(), 1u);
    const auto result = done->results.front();
    EXPECT_TRUE(std::filesystem::exists(result));

    EXPECT_FALSE(press(Qt::Key_Z, Qt::NoModifier, "z")); // Z alone is not undo
    EXPECT_FALSE(press(Qt::Key_3, Qt::NoModifier, "3"));
    EXPECT_TRUE(press(Qt::Key_Tab, Qt::NoModifier, "\t"));
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, "\r")); // reveal, then close
    EXPECT_EQ(closes, 1);

    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a"));
    EXPECT_TRUE(std::holds_alternative<Model::Undone>(model.phase()));
    EXPECT_FALSE(std::filesystem::exists(result));
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, "\r")); // nothing to reveal any more
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(closes, 2);
}

// Space previews through the desktop's opener (here a script on PATH that notes its arguments) and closes.
TEST_F(QuickKeys, SpacePreviewsAndCloses)
{
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + qEnvironmentVariable("PATH").toStdString()).c_str(), 1);

    loadImages(1);
    EXPECT_TRUE(press(Qt::Key_1, Qt::NoModifier, "1"));
    ASSERT_TRUE(waitForRunEnd(model));
    const auto* done = std::get_if<Model::Done>(&model.phase());
    ASSERT_TRUE(done);
    const std::string result = done->results.front().string();
    EXPECT_TRUE(press(Qt::Key_Space, Qt::NoModifier, " "));
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(bin / "opened"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(bin / "opened") == result + "\n"; }, 5000));
}

TEST_F(QuickKeys, FailedRunClosesOnlyOnEscape)
{
    makeImage(dir / "a.jpg", 10, 10);
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::tool(Tool::mute())); // not a tool for images
    ASSERT_TRUE(waitForRunEnd(model));
    ASSERT_TRUE(std::holds_alternative<Model::Failed>(model.phase()));
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, "\r"));
    EXPECT_TRUE(press(Qt::Key_Space, Qt::NoModifier, " ") == false);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(closes, 1);
}

} // namespace
