// The shortcut card where the desktop binds the trigger (Wayland sessions): what it offers where the desktop needs
// a key, and how it tells the user what the desktop bound or what line to add.
#include "AutostartLoginItem.h"
#include "ChipStyle.h"
#include "KeySequence.h"
#include "KeycapRow.h"
#include "SettingsView.h"
#include "ShortcutCard.h"
#include "ShortcutOffer.h"
#include "TestSupport.h"
#include "app/Defaults.h"
#include "app/Preferences.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"
#include "settings/ShortcutRecording.h"
#include "wayland/GnomeKeybinding.h"
#include "wayland/WaylandTriggerBinding.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>

namespace morphlane {
namespace {

using namespace Keyboard;
using Mechanism = TriggerBinding::Mechanism;
using wayland::WaylandDesktop;
using wayland::WaylandTriggerBinding;

const Shortcut shiftCtrlSpace{shiftFlag | commandFlag, spaceKeyCode, QStringLiteral("Space")};

TEST(ShortcutOffer, TheNoteFollowsTheMechanismTheStoredShortcutAndWhatTheDesktopBound)
{
    const Shortcut tap = Shortcut::presets()[0];
    const QString needsKey = ShortcutRecording::keyNeededMessage() + QLatin1Char('.');
    struct Case {
        Mechanism mechanism;
        Shortcut stored;
        const char* bound;
        const char* text;
        const char* action;
    };
    const Case cases[] = {
        {Mechanism::application, tap, "", "", ""},
        {Mechanism::portal, tap, "", nullptr, ""},
        {Mechanism::portal, shiftCtrlSpace, "", "The desktop binds this shortcut and may ask you to confirm it.", ""},
        {Mechanism::portal, shiftCtrlSpace, "Meta+F9", "The desktop bound Meta+F9.", ""},
        {Mechanism::desktopKeybinding, tap, "", nullptr, ""},
        {Mechanism::desktopKeybinding, shiftCtrlSpace, "", "The desktop runs this shortcut from its keyboard settings.",
         "Add to the desktop's shortcuts"},
        {Mechanism::desktopKeybinding, shiftCtrlSpace, "Alt+Ctrl+K",
         "The desktop runs this shortcut from its keyboard settings. Set there now: Alt+Ctrl+K.",
         "Add to the desktop's shortcuts"},
        {Mechanism::desktopKeybinding, shiftCtrlSpace, "Shift+Ctrl+Space",
         "In the desktop's keyboard shortcuts: Shift+Ctrl+Space.", ""},
        {Mechanism::none, tap, "", "This desktop lets no application bind a global shortcut.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.text().toStdString() + " " + c.bound);
        const ShortcutOffer::Note note = ShortcutOffer::note(c.mechanism, c.stored, QString::fromUtf8(c.bound), {});
        EXPECT_EQ(note.text, c.text ? QString::fromUtf8(c.text) : needsKey);
        EXPECT_EQ(note.action, QString::fromUtf8(c.action));
        EXPECT_TRUE(note.line.isEmpty());
    }
}

class BindingCard : public testing::Test {
protected:
    void TearDown() override { ModifierTap::setPaused(false); }

    std::unique_ptr<SettingsView> makeView(TriggerBinding& binding)
    {
        SettingsView::Context context;
        context.prefs = &prefs;
        context.loginItem = &loginItem;
        context.version = QStringLiteral("1.0");
        context.triggerBinding = &binding;
        auto view = std::make_unique<SettingsView>(std::move(context));
        view->show();
        QApplication::processEvents();
        return view;
    }
    static QStringList chipLabels(const ShortcutCard& card)
    {
        QStringList labels;
        for (QPushButton* chip : card.presetChips())
            labels << chip->text();
        return labels;
    }
    static bool shown(const QWidget* widget) { return widget->isVisibleTo(widget->window()); }

    test::TempDir dir;
    Defaults defaults{QString::fromStdString((dir / "Morphlane.conf").string())};
    Preferences prefs{defaults};
    AutostartLoginItem loginItem{dir / "autostart", "/usr/bin/morphlane"};
};

TEST_F(BindingCard, OnX11NothingChanges)
{
    // The view's own binding in a session that is not Wayland: the application watches the keys itself.
    SettingsView::Context context;
    context.prefs = &prefs;
    context.loginItem = &loginItem;
    SettingsView view(std::move(context));
    const ShortcutCard& card = view.shortcutCard();
    EXPECT_EQ(chipLabels(card), (QStringList{"Shift+Ctrl", "Alt+Ctrl", "Super+Alt"}));
    EXPECT_FALSE(shown(card.bindingNote()));
    EXPECT_FALSE(shown(card.configLine()));
    EXPECT_FALSE(shown(card.bindingChip()));
}

TEST_F(BindingCard, SwayKeepsTheTapAndShowsTheLineToAddWhichTheChipCopies)
{
    WaylandTriggerBinding binding(WaylandDesktop::wlroots, QStringLiteral("morphlane --trigger"));
    auto view = makeView(binding);
    ShortcutCard& card = view->shortcutCard();
    EXPECT_EQ(chipLabels(card), (QStringList{"Shift+Ctrl", "Alt+Ctrl", "Super+Alt"}));
    EXPECT_TRUE(shown(card.configLine()));
    EXPECT_EQ(card.configLine()->text(), QStringLiteral("bindsym --release Shift+Control_L exec morphlane --trigger"));
    EXPECT_EQ(card.bindingChip()->text(), QStringLiteral("Copy line"));

    // The line follows the stored shortcut.
    card.presetChips()[2]->click();
    EXPECT_EQ(card.configLine()->text(), QStringLiteral("bindsym --release Mod4+Alt_L exec morphlane --trigger"));
    card.bindingChip()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), card.configLine()->text());
}

TEST_F(BindingCard, GnomeOffersKeysOnlyAndWritesItsKeyboardShortcutWhenAsked)
{
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!wayland::GnomeKeybinding::available())
        GTEST_SKIP() << "GNOME's media-keys schema is not installed";
    // No portal answers on a bus that is not connected: GNOME before the portal.
    WaylandTriggerBinding binding(WaylandDesktop::gnome, QStringLiteral("morphlane --trigger"),
                                  QDBusConnection(QStringLiteral("no bus")));
    auto view = makeView(binding);
    ShortcutCard& card = view->shortcutCard();
    ShortcutRecording& recorder = view->recorder();
    EXPECT_EQ(chipLabels(card), (QStringList{"Shift+Ctrl+Space", "Alt+Ctrl+Space", "Super+Alt+Space"}));
    // The stored tap cannot be bound here: the card says a key is needed.
    EXPECT_EQ(card.bindingNote()->text(), ShortcutRecording::keyNeededMessage() + QLatin1Char('.'));
    EXPECT_FALSE(shown(card.bindingChip()));

    // A tap recorded is refused with the same sentence; a key shortcut is taken.
    card.wideChip()->click();
    test::KeySequence keys;
    auto send = [&view](QKeyEvent event) { QApplication::sendEvent(view->shortcutCard().wideChip(), &event); };
    send(keys.down(Qt::Key_Control));
    send(keys.down(Qt::Key_Alt));
    send(keys.up(Qt::Key_Alt));
    send(keys.up(Qt::Key_Control));
    EXPECT_TRUE(recorder.recording());
    EXPECT_EQ(card.message(), ShortcutRecording::keyNeededMessage());
    EXPECT_EQ(prefs.shortcut(), Shortcut::presets()[0]);
    card.presetChips()[0]->click();
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(prefs.shortcut(), shiftCtrlSpace);
    EXPECT_TRUE(ChipStyle::of(card.presetChips()[0])->selected());
    EXPECT_EQ(card.wideChip()->text(), QStringLiteral("Record your own"));

    // Nothing is written until the user asks; then the card shows what GNOME holds.
    EXPECT_TRUE(wayland::GnomeKeybinding::boundAccelerator().isEmpty());
    EXPECT_EQ(card.bindingNote()->text(), QStringLiteral("The desktop runs this shortcut from its keyboard settings."));
    ASSERT_TRUE(shown(card.bindingChip()));
    EXPECT_EQ(card.bindingChip()->text(), QStringLiteral("Add to the desktop's shortcuts"));
    card.bindingChip()->click();
    EXPECT_EQ(wayland::GnomeKeybinding::boundAccelerator(), QStringLiteral("<Shift><Control>space"));
    EXPECT_EQ(card.bindingNote()->text(), QStringLiteral("In the desktop's keyboard shortcuts: Shift+Ctrl+Space."));
    EXPECT_FALSE(shown(card.bindingChip()));
}

} // namespace
} // namespace morphlane
