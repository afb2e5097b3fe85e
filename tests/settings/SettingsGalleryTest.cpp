// The settings window in its main states on a real X server, with and without a compositing manager, kept as PNG
// in the build's gallery folder and checked at a few pixels.
#include "AutostartLoginItem.h"
#include "ChipStyle.h"
#include "GallerySupport.h"
#include "KeySequence.h"
#include "KeycapRow.h"
#include "SettingsTexts.h"
#include "SettingsView.h"
#include "SettingsWindow.h"
#include "ShortcutCard.h"
#include "TestSupport.h"
#include "app/Defaults.h"
#include "app/Preferences.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"
#include "settings/ShortcutRecording.h"
#include "ui/LogoMark.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace morphlane {
namespace {

using test::at;

class SettingsGallery : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (composited()) {
            compositor = std::make_unique<test::Compositor>();
            ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
        }
    }
    void TearDown() override
    {
        delete window;
        ModifierTap::setPaused(false);
    }

    bool composited() const { return GetParam(); }
    QString suffix() const { return composited() ? QStringLiteral("-composited") : QStringLiteral("-opaque"); }

    SettingsView& show(bool developmentBuild = false)
    {
        SettingsView::Context context;
        context.prefs = &prefs;
        context.loginItem = &loginItem;
        context.developmentBuild = developmentBuild;
        context.version = QStringLiteral("1.4.0");
        window = makeSettingsWindow(std::move(context), &view);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
        test::waitUntil([this] { return window->isActiveWindow(); }, 5000);
        return *view;
    }

    QImage shot(const QString& name)
    {
        QApplication::processEvents();
        const_cast<KeycapRow&>(view->shortcutCard().keycaps()).finishAnimations();
        return test::snapshot(*window, name + suffix());
    }

    // A point of `widget` in window coordinates.
    QPointF in(const QWidget* widget, QPointF point) const { return widget->mapTo(window, point.toPoint()); }

    void press(QKeyEvent event) { QApplication::sendEvent(view, &event); }

    // Whether some pixel of `area` (window coordinates) passes `test`.
    static bool any(const QImage& image, const QRectF& area, const std::function<bool(const QColor&)>& test)
    {
        for (qreal y = area.top(); y < area.bottom(); y += 1)
            for (qreal x = area.left(); x < area.right(); x += 1)
                if (test(at(image, x, y)))
                    return true;
        return false;
    }
    static bool orange(const QColor& c) { return c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 80; }
    static bool blue(const QColor& c) { return c.blue() > 200 && c.red() < 150 && c.blue() > c.red() + 80; }

    QRectF rectIn(const QWidget* widget) const { return {in(widget, {0, 0}), QSizeF(widget->size())}; }

    test::TempDir dir;
    Defaults defaults{QString::fromStdString((dir / "Morphlane.conf").string())};
    Preferences prefs{defaults};
    AutostartLoginItem loginItem{dir / "autostart", "/usr/bin/morphlane"};
    std::unique_ptr<test::Compositor> compositor;
    QWidget* window = nullptr;
    SettingsView* view = nullptr;
};

TEST_P(SettingsGallery, Idle)
{
    SettingsView& v = show();
    const QImage image = shot(QStringLiteral("settings-idle"));
    // The backdrop: dark, translucent only with a compositor.
    const QColor corner = at(image, 470, 630);
    EXPECT_LT(corner.lightness(), 90);
    EXPECT_EQ(corner.alpha() == 255, !composited()) << corner;
    // The stored preset's chip is white, the others are not.
    auto fill = [&](const QPushButton* chip) {
        // Above the label, inside the capsule.
        const QPointF p = in(chip, {chip->width() / 2.0, 3});
        return at(image, p.x(), p.y());
    };
    EXPECT_GT(fill(v.shortcutCard().presetChips()[0]).lightness(), 240);
    EXPECT_LT(fill(v.shortcutCard().presetChips()[1]).lightness(), 90);
    // The mark's white centre dot, and the purple glow beside the mark.
    const LogoMark* mark = v.logo();
    const QPointF centre = in(mark, QRectF(mark->rect()).center());
    EXPECT_GT(at(image, centre.x(), centre.y()).lightness(), 240);
    const QColor glow = at(image, centre.x(), centre.y() + 22 + 4);
    EXPECT_GT(glow.blue(), glow.green() + 20) << glow;
    // No badge in an ordinary build.
    EXPECT_FALSE(v.devBadge()->isVisible());

    // The rest of the page, scrolled to its end: the footer's buttons are inside the window.
    v.scrollArea().verticalScrollBar()->setValue(v.scrollArea().verticalScrollBar()->maximum());
    const QImage bottom = shot(QStringLiteral("settings-idle-end"));
    const QPushButton* updates = v.footerButtons().back();
    EXPECT_TRUE(QRectF(window->rect()).contains(rectIn(updates)));
    const QPointF top = in(updates, {updates->width() / 2.0, 2});
    EXPECT_GT(at(bottom, top.x(), top.y()).lightness(), at(bottom, top.x(), top.y() - 6).lightness())
        << "the button's capsule is lighter than the page around it";
}

TEST_P(SettingsGallery, RecordingWithHeldKeys)
{
    SettingsView& v = show();
    v.shortcutCard().wideChip()->click();
    const QImage prompt = shot(QStringLiteral("settings-recording-prompt"));
    const QRectF keycaps = rectIn(&v.shortcutCard().keycaps());
    EXPECT_FALSE(any(prompt, keycaps, blue)) << "no keycaps, only the prompt";

    test::KeySequence keys;
    press(keys.down(Qt::Key_Super_L));
    press(keys.down(Qt::Key_Alt));
    const QImage held = shot(QStringLiteral("settings-recording-held"));
    EXPECT_TRUE(any(held, keycaps, blue)) << "the held keys glow";
    EXPECT_TRUE(ModifierTap::paused());
}

TEST_P(SettingsGallery, Message)
{
    SettingsView& v = show();
    v.shortcutCard().wideChip()->click();
    test::KeySequence keys;
    press(keys.down(Qt::Key_Control));
    press(keys.down(Qt::Key_C, QStringLiteral("c")));
    const QImage image = shot(QStringLiteral("settings-message"));
    const QRectF card = rectIn(&v.shortcutCard());
    EXPECT_TRUE(any(image, card, orange)) << "the message is orange";
}

TEST_P(SettingsGallery, CustomShortcut)
{
    prefs.setShortcut(
        Shortcut{Keyboard::commandFlag | Keyboard::optionFlag, Keyboard::spaceKeyCode, QStringLiteral("Space")});
    SettingsView& v = show();
    const QImage image = shot(QStringLiteral("settings-custom"));
    QPushButton* wide = v.shortcutCard().wideChip();
    EXPECT_EQ(wide->text(), QStringLiteral("Custom: change"));
    const QPointF edge = in(wide, {wide->width() / 2.0, 3});
    EXPECT_GT(at(image, edge.x(), edge.y()).lightness(), 240) << "the wide chip is selected";
    // Three keycaps (Alt, Ctrl, Space), none glowing.
    EXPECT_FALSE(any(image, rectIn(&v.shortcutCard().keycaps()), blue));
}

TEST_P(SettingsGallery, RecordsRealKeysByTheirUnshiftedFace)
{
    // Key events the X server itself sends (XTest through xdotool): with Shift held it delivers the shifted symbol
    // ("#" for the 3 key), yet the key is recorded as the 3 key, labelled "3".
    SettingsView& v = show();
    const Shortcut before = prefs.shortcut();
    ShortcutCard& card = v.shortcutCard();
    const auto xdotool = [](const char* action, const char* combination) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QString::fromLatin1(action), QString::fromLatin1(combination)}),
                  0);
    };
    const auto keys = [&](const char* combination) { xdotool("key", combination); };
    card.wideChip()->click();
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }, 5000));

    // Shift+Ctrl with 3 is the desktop's screenshot key: refused, by its unshifted name, while the keys are down
    // (letting go of them starts a new attempt, which ends as a tap of one modifier).
    xdotool("keydown", "shift+ctrl+3");
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return card.message() == QStringLiteral("Shift+Ctrl+3 is already used by the desktop or the file manager");
        },
        10000))
        << card.message().toStdString();
    EXPECT_EQ(prefs.shortcut(), before);
    xdotool("keyup", "3+ctrl+shift");

    // With Alt as well it is free: stored as the 3 key with the label "3".
    keys("shift+alt+ctrl+3");
    ASSERT_TRUE(test::waitUntil([&] { return prefs.shortcut() != before; }, 10000)) << card.message().toStdString();
    EXPECT_EQ(prefs.shortcut(), (Shortcut{Keyboard::shiftFlag | Keyboard::optionFlag | Keyboard::commandFlag,
                                          std::uint16_t{20}, QStringLiteral("3")}));

    // A letter: its upper-case face, whatever Shift does.
    card.wideChip()->click();
    keys("shift+super+k");
    ASSERT_TRUE(test::waitUntil([&] { return prefs.shortcut().keyCode == std::uint16_t{40}; }, 10000))
        << card.message().toStdString();
    EXPECT_EQ(prefs.shortcut(),
              (Shortcut{Keyboard::shiftFlag | Keyboard::controlFlag, std::uint16_t{40}, QStringLiteral("K")}));
    const_cast<KeycapRow&>(card.keycaps()).finishAnimations();
    EXPECT_EQ(card.keycaps().keys(), (QStringList{"Super", "Shift", "K"}));
}

TEST_P(SettingsGallery, ChipsKeepTheirLabelsClearOfTheirEndsInEveryState)
{
    // The screen's pixels of each chip's middle rows: the label's ink (dark on a selected white capsule, light on
    // an unselected one) keeps clear of both round ends, with every preset chosen, a custom shortcut and while
    // recording. The record chip spans the presets' row above it.
    SettingsView& v = show();
    ShortcutCard& card = v.shortcutCard();
    const auto expectClearEnds = [&](const QString& state) {
        SCOPED_TRACE(state.toStdString());
        const QImage image = shot(QStringLiteral("settings-chips-") + state);
        std::vector<QPushButton*> chips(card.presetChips().begin(), card.presetChips().end());
        chips.push_back(card.wideChip());
        for (QPushButton* chip : chips) {
            SCOPED_TRACE(chip->text().toStdString());
            const QRectF rect = rectIn(chip);
            const bool selected = ChipStyle::of(chip)->selected();
            qreal left = rect.right();
            qreal right = rect.left();
            for (qreal y = rect.center().y() - 4; y <= rect.center().y() + 4; y += 1)
                for (qreal x = rect.left() + 2; x < rect.right() - 2; x += 1) {
                    const int lightness = at(image, x, y).lightness();
                    if (selected ? lightness < 128 : lightness > 150) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                    }
                }
            ASSERT_LT(left, right) << "no label on screen";
            EXPECT_GE(left - rect.left(), 8) << "the label touches the left end";
            EXPECT_GE(rect.right() - right, 8) << "the label touches the right end";
        }
        const QRectF first = rectIn(card.presetChips().front());
        const QRectF last = rectIn(card.presetChips().back());
        const QRectF wide = rectIn(card.wideChip());
        EXPECT_NEAR(wide.top(), first.bottom() + 8, 1);
        if (last.right() - first.left() >= card.wideChip()->sizeHint().width()) {
            EXPECT_NEAR(wide.left(), first.left(), 0.5);
            EXPECT_NEAR(wide.right(), last.right(), 0.5);
        } else {
            EXPECT_NEAR(first.left() - wide.left(), wide.right() - last.right(), 1) << "presets centred over it";
        }
    };
    for (const Shortcut& preset : Shortcut::presets()) {
        prefs.setShortcut(preset);
        expectClearEnds(SettingsTexts::presetLabel(preset).replace(QLatin1Char('+'), QLatin1Char('-')).toLower());
    }
    prefs.setShortcut(
        Shortcut{Keyboard::optionFlag | Keyboard::controlFlag, Keyboard::spaceKeyCode, QStringLiteral("Space")});
    expectClearEnds(QStringLiteral("custom"));
    card.wideChip()->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return ChipStyle::of(card.wideChip())->selected() && ChipStyle::pressAmount(card.wideChip()) == 0; },
        5000));
    expectClearEnds(QStringLiteral("recording"));
}

TEST_P(SettingsGallery, DevelopmentBuild)
{
    SettingsView& v = show(true);
    const QImage image = shot(QStringLiteral("settings-dev"));
    ASSERT_TRUE(v.devBadge()->isVisible());
    EXPECT_TRUE(any(image, rectIn(v.devBadge()), orange));
}

INSTANTIATE_TEST_SUITE_P(, SettingsGallery, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Composited") : std::string("Opaque");
});

} // namespace
} // namespace morphlane
