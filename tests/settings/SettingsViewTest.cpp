// The settings window's rows by setting, the shortcut card by state, the login switch against the autostart folder
// on disk, and the window's life.
#include "SettingsView.h"
#include "AutostartLoginItem.h"
#include "ChipStyle.h"
#include "GlowSwitch.h"
#include "KeySequence.h"
#include "KeycapRow.h"
#include "LoginSwitch.h"
#include "PillPicker.h"
#include "SettingsRow.h"
#include "SettingsTexts.h"
#include "ShortcutCard.h"
#include "TestSupport.h"
#include "app/Defaults.h"
#include "app/Preferences.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"
#include "settings/SettingsController.h"
#include "settings/ShortcutRecording.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using namespace Keyboard;
using test::TempDir;

// --- Texts by setting ----------------------------------------------------------------------------------------

TEST(SettingsTextsTest, QualityIsCutTowardsZero)
{
    struct Case {
        double quality;
        const char* shown;
    };
    const Case cases[] = {
        {0.85, "85%"},  {1.0, "100%"},         {0.3, "30%"},
        {0.57, "56%"},  {0.999, "99%"},        {-0.015, "-1%"},
        {2.5, "250%"},  {std::nan(""), "--%"}, {std::numeric_limits<double>::infinity(), "--%"},
        {1e300, "--%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsTexts::qualityPercent(c.quality), QString::fromUtf8(c.shown)) << c.quality;
}

TEST(SettingsTextsTest, ShortcutCardTextsFollowTheStateAndTheStoredShortcut)
{
    const Shortcut preset = Shortcut::presets()[1];
    const Shortcut custom{commandFlag | optionFlag, 40, QStringLiteral("K")};
    const Shortcut customTap{controlFlag | shiftFlag | commandFlag, std::nullopt, std::nullopt};
    struct Case {
        bool recording;
        Shortcut stored;
        const char* hint;
        const char* wide;
        bool wideSelected;
    };
    const Case cases[] = {
        {true, preset, "Esc to cancel", "Cancel", true},
        {true, custom, "Esc to cancel", "Cancel", true},
        {false, preset, "Tap together, then let go", "Record your own", false},
        {false, customTap, "Tap together, then let go", "Custom: change", true},
        {false, custom, "Press together", "Custom: change", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.text().toStdString() + (c.recording ? " recording" : ""));
        EXPECT_EQ(SettingsTexts::shortcutHint(c.recording, c.stored), QString::fromUtf8(c.hint));
        const auto wide = SettingsTexts::wideChip(c.recording, c.stored);
        EXPECT_EQ(wide.label, QString::fromUtf8(c.wide));
        EXPECT_EQ(wide.selected, c.wideSelected);
    }
    QStringList labels;
    for (const Shortcut& p : Shortcut::presets())
        labels << SettingsTexts::presetLabel(p);
    EXPECT_EQ(labels, (QStringList{"Shift+Ctrl", "Alt+Ctrl", "Super+Alt"}));
}

// --- The view ------------------------------------------------------------------------------------------------

class SettingsViewFixture : public testing::Test {
protected:
    void TearDown() override { ModifierTap::setPaused(false); }

    std::unique_ptr<SettingsView> makeView(bool developmentBuild = false, QString version = QStringLiteral("1.2.3"))
    {
        SettingsView::Context context;
        context.prefs = &prefs;
        context.loginItem = &loginItem;
        context.developmentBuild = developmentBuild;
        context.version = std::move(version);
        context.openWelcome = [this] { ++welcomes; };
        context.openFeedback = [this] { ++feedbacks; };
        context.checkForUpdates = [this] { ++updateChecks; };
        context.chooseOutputFolder = [this] { prefs.setOutputDir(QString::fromStdString((dir / "Chosen").string())); };
        auto view = std::make_unique<SettingsView>(std::move(context));
        view->show();
        QApplication::processEvents();
        return view;
    }

    static bool shown(const QWidget* widget) { return widget->isVisibleTo(widget->window()); }

    TempDir dir;
    Defaults defaults{QString::fromStdString((dir / "Morphlane.conf").string())};
    Preferences prefs{defaults};
    AutostartLoginItem loginItem{dir / "autostart", "/usr/bin/morphlane"};
    int welcomes = 0;
    int feedbacks = 0;
    int updateChecks = 0;
};

TEST_F(SettingsViewFixture, SaveToRowFollowsTheOutputFolder)
{
    auto view = makeView();
    EXPECT_EQ(view->saveToRow()->detail(), QStringLiteral("Converted files land next to the original"));
    EXPECT_FALSE(shown(view->resetButton()));
    EXPECT_EQ(view->folderButton()->text(), QStringLiteral("Next to original"));

    view->folderButton()->click();
    const QString chosen = QString::fromStdString((dir / "Chosen").string());
    EXPECT_EQ(view->saveToRow()->detail(), chosen);
    EXPECT_EQ(view->folderButton()->text(), QStringLiteral("Chosen"));
    EXPECT_TRUE(shown(view->resetButton()));
    EXPECT_TRUE(defaults.contains(QStringLiteral("outputDir")));

    // A long name is cut in the middle within 150.
    prefs.setOutputDir(QStringLiteral("/srv/A folder with a name far too long to fit on the button at all"));
    QApplication::processEvents();
    EXPECT_LE(view->folderButton()->width(), 150);
    EXPECT_EQ(view->folderButton()->text(),
              QStringLiteral("A folder with a name far too long to fit on the button at all"));

    view->resetButton()->click();
    EXPECT_EQ(prefs.outputDir(), std::nullopt);
    EXPECT_FALSE(defaults.contains(QStringLiteral("outputDir")));
    EXPECT_EQ(view->saveToRow()->detail(), QStringLiteral("Converted files land next to the original"));
    EXPECT_FALSE(shown(view->resetButton()));
}

TEST_F(SettingsViewFixture, ShrinkRowShowsTheLevelAndThePickerStoresIt)
{
    auto view = makeView();
    struct Case {
        CompressionLevel level;
        int index;
        const char* detail;
        const char* stored;
    };
    const Case cases[] = {
        {CompressionLevel::strong, 2, "As small as possible", "strong"},
        {CompressionLevel::light, 0, "Barely smaller, full quality", "light"},
        {CompressionLevel::balanced, 1, "Much smaller, still sharp", "balanced"},
    };
    PillPicker& picker = *view->compressionPicker();
    EXPECT_EQ(picker.labels(), (QStringList{"Light", "Balanced", "Strong"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.optionRects()[c.index].center().toPoint());
        EXPECT_EQ(prefs.compression(), c.level);
        EXPECT_EQ(defaults.text(QStringLiteral("compression")), QString::fromUtf8(c.stored));
        EXPECT_EQ(view->shrinkRow()->detail(), QString::fromUtf8(c.detail));
    }
    // A change made elsewhere shows too.
    prefs.setCompression(CompressionLevel::strong);
    EXPECT_EQ(picker.selected(), 2);
    EXPECT_EQ(view->shrinkRow()->detail(), QStringLiteral("As small as possible"));
}

TEST_F(SettingsViewFixture, QualitySliderWritesTheStoreAndThePercentageIsCut)
{
    prefs.setQuality(0.57);
    auto view = makeView();
    EXPECT_EQ(view->qualityPercent()->text(), QStringLiteral("56%"));
    EXPECT_EQ(prefs.quality(), 0.57) << "showing the value does not rewrite it";

    QSlider& slider = *view->qualitySlider();
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_NEAR(prefs.quality(), 0.58, 1e-9);
    EXPECT_EQ(view->qualityPercent()->text(), QStringLiteral("57%")) << "0.58 × 100 is just under 58";
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(prefs.quality(), 1.0);
    EXPECT_EQ(view->qualityPercent()->text(), QStringLiteral("100%"));
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(prefs.quality(), 0.3);
    EXPECT_EQ(defaults.number(QStringLiteral("quality")), 0.3);
}

TEST_F(SettingsViewFixture, TheWheelOverTheSliderScrollsTheWindow)
{
    auto view = makeView();
    QScrollBar& bar = *view->scrollArea().verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0) << "the content is taller than the window";
    QSlider& slider = *view->qualitySlider();
    const double quality = prefs.quality();
    QWheelEvent wheel(QPointF(10, 5), slider.mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &wheel);
    EXPECT_GT(bar.value(), 0);
    EXPECT_EQ(prefs.quality(), quality);
}

TEST_F(SettingsViewFixture, SwitchesWriteTheirSettingAndFollowTheStore)
{
    auto view = makeView();
    struct Case {
        const char* name;
        GlowSwitch* toggle;
        std::function<bool()> value;
        std::function<void(bool)> set;
        const char* key;
    };
    const Case cases[] = {
        {"Remove photo location", view->stripMetadataSwitch(), [this] { return prefs.stripMetadata(); },
         [this](bool on) { prefs.setStripMetadata(on); }, "stripMetadata"},
        {"Select the new file", view->selectResultsSwitch(), [this] { return prefs.selectResults(); },
         [this](bool on) { prefs.setSelectResults(on); }, "selectResults"},
        {"Share anonymous usage count", view->shareUsageSwitch(), [this] { return prefs.shareUsage(); },
         [this](bool on) { prefs.setShareUsage(on); }, "shareUsage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.toggle->isChecked(), c.value());
        EXPECT_EQ(c.toggle->accessibleName(), QString::fromUtf8(c.name));
        const bool before = c.value();
        QTest::mouseClick(c.toggle, Qt::LeftButton, {}, c.toggle->trackRect().center().toPoint());
        EXPECT_EQ(c.value(), !before);
        EXPECT_EQ(defaults.boolean(QString::fromUtf8(c.key)), !before);
        c.set(before);
        EXPECT_EQ(c.toggle->isChecked(), before);
    }
}

TEST_F(SettingsViewFixture, HeaderAndFooterByBuild)
{
    struct Case {
        bool dev;
        QString version;
        bool badge;
        QStringList footer;
        const char* versionLine;
    };
    const Case cases[] = {
        {false, QStringLiteral("1.2.3"), false, {"Welcome guide", "Send feedback", "Updates"}, "Version 1.2.3"},
        {true, QStringLiteral("0.1.0"), true, {"Welcome guide", "Send feedback"}, "Version 0.1.0"},
        {false, QString(), false, {"Welcome guide", "Send feedback", "Updates"}, "Version "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionLine);
        auto view = makeView(c.dev, c.version);
        EXPECT_EQ(shown(view->devBadge()), c.badge);
        EXPECT_EQ(view->versionLine()->text(), QString::fromUtf8(c.versionLine));
        QStringList titles;
        for (QPushButton* button : view->footerButtons())
            titles << button->text();
        EXPECT_EQ(titles, c.footer);
        for (QPushButton* button : view->footerButtons())
            button->click();
    }
    EXPECT_EQ(welcomes, 3);
    EXPECT_EQ(feedbacks, 3);
    EXPECT_EQ(updateChecks, 2);
}

// --- The shortcut card ---------------------------------------------------------------------------------------

TEST_F(SettingsViewFixture, ShortcutCardRecordsStoresAndTakesPresets)
{
    auto view = makeView();
    ShortcutCard& card = view->shortcutCard();
    ShortcutRecording& recorder = view->recorder();
    auto selectedPresets = [&card] {
        std::vector<bool> selected;
        for (QPushButton* chip : card.presetChips())
            selected.push_back(ChipStyle::of(chip)->selected());
        return selected;
    };
    EXPECT_EQ(card.keycaps().keys(), (QStringList{"Shift", "Ctrl"}));
    EXPECT_EQ(selectedPresets(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(card.wideChip()->text(), QStringLiteral("Record your own"));

    card.wideChip()->click();
    EXPECT_TRUE(recorder.recording());
    EXPECT_EQ(card.hint(), QStringLiteral("Esc to cancel"));
    EXPECT_TRUE(card.keycaps().promptShown());
    EXPECT_EQ(card.wideChip()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(selectedPresets(), (std::vector<bool>{false, false, false}));

    // Keys pressed in the window are recorded; the held modifiers glow in place of the prompt.
    test::KeySequence keys;
    auto send = [&view](QKeyEvent event) { QApplication::sendEvent(view->folderButton(), &event); };
    send(keys.down(Qt::Key_Control));
    send(keys.down(Qt::Key_Alt));
    EXPECT_FALSE(card.keycaps().promptShown());
    EXPECT_EQ(card.keycaps().keys(), (QStringList{"Alt", "Ctrl"}));
    EXPECT_TRUE(card.keycaps().glow());
    send(keys.up(Qt::Key_Alt));
    send(keys.down(Qt::Key_C, "c"));
    EXPECT_EQ(card.message(), QStringLiteral("Ctrl+C is already used by the desktop or the file manager"));
    send(keys.up(Qt::Key_C));
    send(keys.up(Qt::Key_Control));
    send(keys.down(Qt::Key_Alt));
    send(keys.up(Qt::Key_Alt));
    EXPECT_EQ(card.message(), ShortcutRecording::tapMessage());
    send(keys.down(Qt::Key_Control));
    send(keys.down(Qt::Key_F5));
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(prefs.shortcut(), (Shortcut{commandFlag, 96, QStringLiteral("F5")}));
    EXPECT_EQ(card.keycaps().keys(), (QStringList{"Ctrl", "F5"}));
    EXPECT_EQ(card.hint(), QStringLiteral("Press together"));
    EXPECT_EQ(card.wideChip()->text(), QStringLiteral("Custom: change"));
    EXPECT_TRUE(ChipStyle::of(card.wideChip())->selected());
    EXPECT_EQ(selectedPresets(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(card.message().isEmpty());

    // A preset chip while recording stops the recording and stores the preset.
    card.wideChip()->click();
    ASSERT_TRUE(recorder.recording());
    card.presetChips()[2]->click();
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(ModifierTap::paused());
    EXPECT_EQ(prefs.shortcut(), Shortcut::presets()[2]);
    EXPECT_EQ(selectedPresets(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(card.wideChip()->text(), QStringLiteral("Record your own"));
}

TEST_F(SettingsViewFixture, TheLongestShortcutAndEveryChipFitTheCard)
{
    // Four modifiers and Space: five wide caps, drawn smaller to stay inside the card, none cut.
    prefs.setShortcut(Shortcut{modifierMask, spaceKeyCode, QStringLiteral("Space")});
    auto view = makeView();
    view->resize(480, 640);
    QApplication::processEvents();
    ShortcutCard& card = view->shortcutCard();
    const KeycapRow& row = card.keycaps();
    const std::vector<QRectF> caps = row.capRects();
    ASSERT_EQ(caps.size(), 5u);
    EXPECT_LT(row.shownCapSize(), KeycapRow::capSize);
    EXPECT_GT(row.shownCapSize(), 30);
    EXPECT_GE(caps.front().left(), -1e-9);
    EXPECT_LE(caps.back().right(), row.width() + 1e-9);
    for (std::size_t i = 1; i < caps.size(); ++i)
        EXPECT_LT(caps[i - 1].right(), caps[i].left());
    // The card stands inside the window's 480 with its 20 of margin.
    EXPECT_LE(card.mapTo(view.get(), QPoint(card.width(), 0)).x(), 480 - 20 + 1);

    // Every chip (presets, and the wide one in each of its states) keeps its label clear of its ends and the row
    // stays inside the card.
    for (const bool recording : {false, true}) {
        if (recording)
            card.wideChip()->click();
        QApplication::processEvents();
        std::vector<QPushButton*> chips(card.presetChips().begin(), card.presetChips().end());
        chips.push_back(card.wideChip());
        for (QPushButton* chip : chips) {
            SCOPED_TRACE(chip->text().toStdString());
            const qreal label = QFontMetricsF(ChipStyle::font()).horizontalAdvance(chip->text());
            EXPECT_GE(chip->width(), label + 2 * ChipStyle::padX);
            const QPoint left = chip->mapTo(&card, QPoint(0, 0));
            EXPECT_GE(left.x(), 18);
            EXPECT_LE(left.x() + chip->width(), card.width() - 18);
        }
    }
    card.wideChip()->click();
    // The preset chips are stored shortcuts again: Shift+Ctrl is the first, and it is not wider than its label
    // needs.
    prefs.setShortcut(Shortcut::presets().front());
    const_cast<KeycapRow&>(row).finishAnimations();
    QApplication::processEvents();
    EXPECT_EQ(row.capRects().size(), 2u);
    EXPECT_EQ(row.shownCapSize(), KeycapRow::capSize);
}

TEST_F(SettingsViewFixture, CancelKeepsTheMessageUntilTheNextRecording)
{
    auto view = makeView();
    ShortcutCard& card = view->shortcutCard();
    card.wideChip()->click();
    test::KeySequence keys;
    QKeyEvent letter = keys.down(Qt::Key_A, QStringLiteral("a"));
    QApplication::sendEvent(view.get(), &letter);
    EXPECT_EQ(card.message(), QStringLiteral("Add Ctrl, Alt or Super to the key"));
    card.wideChip()->click(); // "Cancel"
    EXPECT_FALSE(view->recorder().recording());
    EXPECT_EQ(card.message(), QStringLiteral("Add Ctrl, Alt or Super to the key"));
    EXPECT_EQ(prefs.shortcut(), Shortcut::presets()[0]);
    card.wideChip()->click();
    EXPECT_TRUE(card.message().isEmpty());
}

// --- Open at login -------------------------------------------------------------------------------------------

// Keeps the warnings written while it lives.
class LogCapture final {
public:
    LogCapture() { s_lines = &m_lines, m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_lines && type >= QtWarningMsg)
            s_lines->push_back(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

TEST_F(SettingsViewFixture, LoginSwitchShowsWhatIsOnDisk)
{
    auto view = makeView();
    GlowSwitch& toggle = *view->loginSwitch();
    EXPECT_FALSE(toggle.isChecked());
    auto flip = [&toggle] { QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.trackRect().center().toPoint()); };

    flip();
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(fs::exists(loginItem.entryFile()));
    flip();
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_FALSE(fs::exists(loginItem.entryFile()));

    // Turned on elsewhere after the window was made: not shown until the switch is flipped.
    AutostartLoginItem(dir / "autostart", "/usr/bin/morphlane").registerItem();
    EXPECT_FALSE(toggle.isChecked());
    flip(); // asks for on: it is on
    EXPECT_TRUE(toggle.isChecked());
}

TEST_F(SettingsViewFixture, ALoginItemThatCannotBeWrittenLogsOneLineAndTheSwitchStaysOff)
{
    // A file where the autostart folder should be: the entry cannot be written.
    test::writeFile(dir / "autostart", "not a folder");
    auto view = makeView();
    GlowSwitch& toggle = *view->loginSwitch();
    LogCapture log;
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.trackRect().center().toPoint());
    EXPECT_FALSE(toggle.isChecked());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Morphlane login item: ")))
        << log.lines().front().toStdString();
    EXPECT_GT(log.lines().front().size(), QStringLiteral("Morphlane login item: ").size()) << "the reason follows";
}

// --- Keyboard and screen readers ------------------------------------------------------------------------------

TEST_F(SettingsViewFixture, TabReachesEveryControlAndEachHasAName)
{
    auto view = makeView();
    view->activateWindow();
    QWidget* first = view->shortcutCard().presetChips()[0];
    first->setFocus(Qt::TabFocusReason);
    QStringList names;
    QWidget* current = first;
    do {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(current);
        ASSERT_TRUE(accessible);
        names << accessible->text(QAccessible::Name);
        current = current->nextInFocusChain();
        while (current && current != first &&
               !(current->focusPolicy() & Qt::TabFocus && current->isVisibleTo(view.get())))
            current = current->nextInFocusChain();
    } while (current && current != first && names.size() < 40);
    const QStringList expected = {"Shift+Ctrl",
                                  "Alt+Ctrl",
                                  "Super+Alt",
                                  "Record your own",
                                  "Save to",
                                  "Shrink",
                                  "Quality",
                                  "Remove photo location",
                                  "Select the new file",
                                  "Open at login",
                                  "Share anonymous usage count",
                                  "Welcome guide",
                                  "Send feedback",
                                  "Updates"};
    EXPECT_EQ(names, expected);
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(view->compressionPicker());
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("Balanced"));
}

// --- The window -------------------------------------------------------------------------------------------------

TEST(SettingsControllerTest, OneWindowKeptAcrossClosingWithItsRecorder)
{
    SettingsController& controller = SettingsController::shared();
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(480, 640));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Morphlane Settings"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    controller.show();
    EXPECT_EQ(controller.window(), window);

    SettingsView* view = controller.view();
    view->shortcutCard().wideChip()->click();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view, &letter);
    ASSERT_TRUE(view->recorder().message());
    window->move(window->pos() + QPoint(37, 21));
    const QPoint where = window->pos();

    // Closed by the desktop, which reaches Qt as a close of the platform window.
    ASSERT_TRUE(window->windowHandle());
    window->windowHandle()->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(view->recorder().recording()) << "the card left the screen";
    EXPECT_FALSE(ModifierTap::paused());
    // Its platform window stays: a repaint queued before the close must still find it.
    EXPECT_TRUE(window->windowHandle()->handle());

    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), where);
    EXPECT_EQ(view->recorder().message(), QStringLiteral("Add Ctrl, Alt or Super to the key"));
}

} // namespace
} // namespace morphlane
