// The shortcut recorder: its state machine fed with Qt key events, the window it listens to, and the global
// trigger it pauses.
#include "settings/ShortcutRecording.h"
#include "KeySequence.h"
#include "platform/ActiveApplication.h"
#include "platform/GlobalInput.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace morphlane {
namespace {

using namespace Keyboard;
using test::KeySequence;

const QString reservedTail = QStringLiteral(" is already used by the desktop or the file manager");

// One step of a case: a key going down (with the text it types) or up.
struct Down {
    Qt::Key key;
    QString text;
};
struct Up {
    Qt::Key key;
};
using Step = std::variant<Down, Up>;

struct Case {
    const char* name;
    std::vector<Step> steps;
    /// What the callback received, if anything.
    std::optional<Shortcut> stored;
    bool recording;
    std::optional<QString> message;
};

void play(ShortcutRecording& recorder, KeySequence& keys, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (const auto* down = std::get_if<Down>(&step))
            recorder.handle(keys.down(down->key, down->text));
        else
            recorder.handle(keys.up(std::get<Up>(step).key));
    }
}

class Recording : public testing::Test {
protected:
    void TearDown() override { ModifierTap::setPaused(false); }

    // Starts recording and plays `steps`; answers what the callback received by then.
    std::optional<Shortcut> run(const std::vector<Step>& steps)
    {
        received.reset();
        recorder.start([this](const Shortcut& shortcut) { received = shortcut; });
        play(recorder, keys, steps);
        return received;
    }

    std::optional<Shortcut> received;

    QWidget window;
    ShortcutRecording recorder{&window};
    KeySequence keys;
};

TEST_F(Recording, EachAttemptEndsAsDesigned)
{
    const Shortcut superAlt{controlFlag | optionFlag, std::nullopt, std::nullopt};
    const Case cases[] = {
        {"Escape alone cancels", {Down{Qt::Key_Escape, {}}, Up{Qt::Key_Escape}}, std::nullopt, false, std::nullopt},
        {"Ctrl+Escape is reserved",
         {Down{Qt::Key_Control, {}}, Down{Qt::Key_Escape, {}}},
         std::nullopt,
         true,
         QStringLiteral("Ctrl+Esc") + reservedTail},
        {"a letter alone",
         {Down{Qt::Key_A, "a"}},
         std::nullopt,
         true,
         QStringLiteral("Add Ctrl, Alt or Super to the key")},
        {"a letter with Shift alone",
         {Down{Qt::Key_Shift, {}}, Down{Qt::Key_A, "A"}},
         std::nullopt,
         true,
         QStringLiteral("Add Ctrl, Alt or Super to the key")},
        {"Ctrl+C is reserved",
         {Down{Qt::Key_Control, {}}, Down{Qt::Key_C, "\x03"}},
         std::nullopt,
         true,
         QStringLiteral("Ctrl+C") + reservedTail},
        {"Super+Alt+K is taken with key code 40",
         {Down{Qt::Key_Super_L, {}}, Down{Qt::Key_Alt, {}}, Down{Qt::Key_K, "k"}},
         Shortcut{controlFlag | optionFlag, 40, QStringLiteral("K")},
         false,
         std::nullopt},
        {"Ctrl+F5 is taken",
         {Down{Qt::Key_Control, {}}, Down{Qt::Key_F5, {}}},
         Shortcut{commandFlag, 96, QStringLiteral("F5")},
         false,
         std::nullopt},
        {"a tap of Shift alone",
         {Down{Qt::Key_Shift, {}}, Up{Qt::Key_Shift}},
         std::nullopt,
         true,
         ShortcutRecording::tapMessage()},
        {"a tap of Ctrl alone",
         {Down{Qt::Key_Control, {}}, Up{Qt::Key_Control}},
         std::nullopt,
         true,
         ShortcutRecording::tapMessage()},
        {"a tap of Shift+Ctrl",
         {Down{Qt::Key_Shift, {}}, Down{Qt::Key_Control, {}}, Up{Qt::Key_Control}, Up{Qt::Key_Shift}},
         Shortcut::presets()[0],
         false,
         std::nullopt},
        {"Super then Alt, Super let go first: both count",
         {Down{Qt::Key_Super_L, {}}, Down{Qt::Key_Alt, {}}, Up{Qt::Key_Super_L}, Up{Qt::Key_Alt}},
         superAlt,
         false,
         std::nullopt},
        {"Super let go before Alt is pressed still counts",
         {Down{Qt::Key_Super_L, {}}, Down{Qt::Key_Shift, {}}, Up{Qt::Key_Super_L}, Down{Qt::Key_Alt, {}},
          Up{Qt::Key_Alt}, Up{Qt::Key_Shift}},
         Shortcut{controlFlag | optionFlag | shiftFlag, std::nullopt, std::nullopt},
         false,
         std::nullopt},
        {"releasing the modifier of a rejected Ctrl+C adds no message",
         {Down{Qt::Key_Control, {}}, Down{Qt::Key_C, "\x03"}, Up{Qt::Key_C}, Up{Qt::Key_Control}},
         std::nullopt,
         true,
         QStringLiteral("Ctrl+C") + reservedTail},
        {"after a rejected Shift+Ctrl+3 the modifier let go last is a new attempt of one key",
         {Down{Qt::Key_Shift, {}}, Down{Qt::Key_Control, {}}, Down{Qt::Key_3, "#"}, Up{Qt::Key_3}, Up{Qt::Key_Shift},
          Up{Qt::Key_Control}},
         std::nullopt,
         true,
         ShortcutRecording::tapMessage()},
        {"a key without a label is ignored", {Down{Qt::Key_CapsLock, {}}}, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys = KeySequence();
        const std::optional<Shortcut> stored = run(c.steps);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(recorder.recording(), c.recording);
        EXPECT_EQ(recorder.message(), c.message);
        EXPECT_EQ(ModifierTap::paused(), c.recording);
        recorder.stop();
    }
}

TEST_F(Recording, HeldModifiersShowInTheFixedOrderAndGoWhenReleased)
{
    run({});
    recorder.handle(keys.down(Qt::Key_Control));
    EXPECT_EQ(recorder.liveKeys(), QStringList{"Ctrl"});
    recorder.handle(keys.down(Qt::Key_Shift));
    recorder.handle(keys.down(Qt::Key_Super_L));
    EXPECT_EQ(recorder.liveKeys(), (QStringList{"Super", "Shift", "Ctrl"}));
    recorder.handle(keys.up(Qt::Key_Shift));
    EXPECT_EQ(recorder.liveKeys(), (QStringList{"Super", "Ctrl"}));
    recorder.handle(keys.up(Qt::Key_Control));
    recorder.handle(keys.up(Qt::Key_Super_L));
    // Super+Ctrl was taken; a rejected one-key tap also empties the keys.
    EXPECT_TRUE(recorder.liveKeys().isEmpty());
    run({Down{Qt::Key_Alt, {}}, Up{Qt::Key_Alt}});
    EXPECT_TRUE(recorder.liveKeys().isEmpty());
    EXPECT_TRUE(recorder.recording());
}

TEST_F(Recording, TheMessageOutlivesCancelAndGoesAtTheNextStartEscapeOrSuccess)
{
    run({Down{Qt::Key_A, "a"}});
    ASSERT_TRUE(recorder.message());
    recorder.stop(); // the "Cancel" chip
    EXPECT_FALSE(recorder.recording());
    EXPECT_TRUE(recorder.message());
    EXPECT_FALSE(ModifierTap::paused());

    run({});
    EXPECT_FALSE(recorder.message());

    run({Down{Qt::Key_A, "a"}, Up{Qt::Key_A}, Down{Qt::Key_Escape, {}}});
    EXPECT_FALSE(recorder.message());

    keys = KeySequence();
    const auto stored = run({Down{Qt::Key_A, "a"}, Up{Qt::Key_A}, Down{Qt::Key_Control, {}}, Down{Qt::Key_Alt, {}},
                             Up{Qt::Key_Alt}, Up{Qt::Key_Control}});
    EXPECT_TRUE(stored);
    EXPECT_FALSE(recorder.message());
}

TEST_F(Recording, EventsWhileIdleChangeNothing)
{
    recorder.handle(keys.down(Qt::Key_Control));
    recorder.handle(keys.down(Qt::Key_Alt));
    recorder.handle(keys.up(Qt::Key_Alt));
    recorder.handle(keys.up(Qt::Key_Control));
    EXPECT_FALSE(recorder.recording());
    EXPECT_TRUE(recorder.liveKeys().isEmpty());
    EXPECT_FALSE(recorder.message());
    recorder.stop();
    EXPECT_FALSE(ModifierTap::paused());
}

// A widget that counts the key presses it receives.
class KeyCatcher final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

TEST_F(Recording, OnlyTheWindowsOwnKeyEventsAreTakenWhileRecording)
{
    auto* field = new KeyCatcher(&window);
    KeyCatcher other;
    auto send = [](QWidget& to, QKeyEvent event) { QApplication::sendEvent(&to, &event); };

    send(*field, keys.down(Qt::Key_Control));
    EXPECT_EQ(field->presses, 1);
    keys = KeySequence();
    run({});
    send(other, keys.down(Qt::Key_Control));
    EXPECT_EQ(other.presses, 1) << "another window's keys are not taken";
    EXPECT_TRUE(recorder.liveKeys().isEmpty());
    keys = KeySequence();
    send(*field, keys.down(Qt::Key_Super_L));
    send(*field, keys.down(Qt::Key_Alt));
    send(*field, keys.down(Qt::Key_K, "k"));
    EXPECT_EQ(field->presses, 1) << "the window's widgets see nothing while recording";
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, (Shortcut{controlFlag | optionFlag, 40, QStringLiteral("K")}));
    EXPECT_FALSE(recorder.recording());
    // Stopped: the window's keys go to its widgets again.
    send(*field, keys.down(Qt::Key_K, "k"));
    EXPECT_EQ(field->presses, 2);
}

// The trigger's stand-ins for the desktop: a file manager always in front and an input that keeps what the
// trigger registers.
class RecordingInput final : public GlobalInput {
public:
    bool startMonitor(std::function<void(const InputEvent&)> handler) override
    {
        monitor = std::move(handler);
        return true;
    }
    void stopMonitor() override { monitor = nullptr; }
    bool registerHotKey(std::uint64_t modifiers, std::uint16_t keyCode, std::function<void()>) override
    {
        hotKey = {modifiers, keyCode};
        return true;
    }
    void unregisterHotKey() override { hotKey.reset(); }
    bool hotKeyRegistered() const override { return hotKey.has_value(); }

    std::function<void(const InputEvent&)> monitor;
    std::optional<TriggerShortcut> hotKey;
};

class FileManagerInFront final : public ActiveApplication {
public:
    bool isFileManagerFrontmost() override { return true; }
    void addActivationObserver(std::function<void()>) override {}
};

TEST_F(Recording, TheTriggerIsPausedWhileRecordingAndResumedAfter)
{
    RecordingInput input;
    FileManagerInFront front;
    TriggerShortcut stored{optionFlag | commandFlag, spaceKeyCode};
    int fired = 0;
    ModifierTap trigger([&fired] { ++fired; }, [&stored] { return stored; }, input, front);
    ASSERT_TRUE(input.hotKeyRegistered());

    run({});
    EXPECT_TRUE(ModifierTap::paused());
    EXPECT_FALSE(input.hotKeyRegistered()) << "the hot key stays grabbed while recording";
    recorder.stop();
    EXPECT_FALSE(ModifierTap::paused());
    EXPECT_TRUE(input.hotKeyRegistered());

    // A modifier-only shortcut: its tap does nothing while recording, and works again afterwards.
    stored = {shiftFlag | commandFlag, std::nullopt};
    trigger.updateHotKey();
    auto tap = [&input] {
        for (std::uint64_t held : {shiftFlag, shiftFlag | commandFlag, shiftFlag, std::uint64_t{0}})
            input.monitor({InputEvent::Type::modifiersChanged, held, std::chrono::steady_clock::now()});
        QApplication::processEvents();
    };
    run({});
    tap();
    EXPECT_EQ(fired, 0);
    // An accepted recording resumes the trigger too.
    keys = KeySequence();
    play(recorder, keys, {Down{Qt::Key_Control, {}}, Down{Qt::Key_Alt, {}}, Up{Qt::Key_Alt}, Up{Qt::Key_Control}});
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(ModifierTap::paused());
    tap();
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace morphlane
