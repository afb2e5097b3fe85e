// The longest shortcut the recorder accepts (Super+Alt+Shift+Ctrl with Space) in the three places that show it, as
// the X server shows them: the tray panel, the settings window's shortcut card and the drop window's hint. Each
// text's box is at least as wide as the text painted in its font, each keycap lies inside its window, and the
// screen's own pixels are kept in the build's gallery folder.
#include "AutostartLoginItem.h"
#include "ChipStyle.h"
#include "DropLook.h"
#include "GallerySupport.h"
#include "KeycapRow.h"
#include "MenuBarPanel.h"
#include "SettingsView.h"
#include "SettingsWindow.h"
#include "ShortcutCard.h"
#include "TestSupport.h"
#include "app/ContentView.h"
#include "app/Defaults.h"
#include "app/MainWindowController.h"
#include "app/MenuBarMenu.h"
#include "app/Preferences.h"
#include "platform/Keyboard.h"
#include "ui/LookGeometry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace morphlane {
namespace {

using namespace Keyboard;
using test::waitUntil;

const Shortcut longest{modifierMask, spaceKeyCode, QStringLiteral("Space")};

// Whether the keycap whose frame is `cap` (window coordinates) shows its light face on screen.
bool capShows(const QImage& image, const QRectF& cap)
{
    int light = 0;
    for (qreal x = cap.left() + 3; x < cap.right() - 3; x += 1)
        light += test::at(image, x, cap.center().y() - cap.height() / 4).lightness() > 200 ? 1 : 0;
    return light > cap.width() / 2;
}

// The dark ink of the label on the keycap whose frame is `cap` (window coordinates), as the screen shows it.
QRect labelInk(const QImage& image, const QRectF& cap)
{
    // Clear of the round corners, where the window's dark background shows.
    QRect ink;
    const qreal corner = look::keycapCornerRadius(cap.height());
    const QRect inside = cap.adjusted(2, corner, -2, -corner).toAlignedRect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test::at(image, x, y).lightness() < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Every keycap of `keys` drawn at `capSize` (frames `caps`, window coordinates) has a label no smaller than the
// desktop's smallest readable size, drawn whole and clear of the cap's ends: a capital without descender
// (Shift, Ctrl, Alt) stands at least 0.6 of that size high on screen.
void expectReadableLabels(const QImage& image, const QStringList& keys, const std::vector<QRectF>& caps, qreal capSize)
{
    ASSERT_EQ(caps.size(), static_cast<std::size_t>(keys.size()));
    for (std::size_t i = 0; i < caps.size(); ++i) {
        const QString& key = keys[static_cast<qsizetype>(i)];
        SCOPED_TRACE(key.toStdString());
        EXPECT_GE(look::keycapTextSize(key, capSize), look::minimumKeycapText);
        const QRect ink = labelInk(image, caps[i]);
        ASSERT_FALSE(ink.isEmpty()) << "no label on screen";
        EXPECT_GE(ink.left(), caps[i].left() + 3) << "the label touches the cap's left end";
        EXPECT_LE(ink.right(), caps[i].right() - 3) << "the label touches the cap's right end";
        if (key == QStringLiteral("Shift") || key == QStringLiteral("Ctrl") || key == QStringLiteral("Alt")) {
            EXPECT_GE(ink.height(), 0.6 * look::minimumKeycapText) << "label " << ink.height() << " px high";
        }
    }
}

// The window's pixels as the X server has them, once every cap of `caps` (window coordinates) shows there (a
// busy server may paint late); kept in the gallery.
QImage fromScreen(QWidget& window, const std::vector<QRectF>& caps, const QString& name)
{
    QImage image;
    const bool shown = waitUntil(
        [&] {
            image = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
            return std::all_of(caps.begin(), caps.end(), [&](const QRectF& cap) { return capShows(image, cap); });
        },
        10000);
    test::keep(image, name);
    EXPECT_TRUE(shown) << "a keycap is not on screen";
    return image;
}

TEST(LongestShortcut, TrayPanelShowsEveryTextAndKeycapWhole)
{
    MenuBarMenu::State state;
    state.trusted = true;
    state.converted = 1234;
    state.shortcut = longest;
    state.version = QStringLiteral("1.4.0");
    MenuBarMenu menu(MenuBarMenu::Actions{}, [state] { return state; });
    menu.popup(QRect());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 20000));

    const look::KeycapLineLayout line = MenuBarPanel::shortcutLine(longest);
    const QFontMetricsF metrics(MenuBarPanel::shortcutFont());
    EXPECT_GE(line.text.width(), metrics.horizontalAdvance(MenuBarMenu::shortcutHint(longest)));
    ASSERT_EQ(line.caps.size(), 5u);
    const MenuBarPanel::Layout layout = MenuBarPanel::layoutFor(state, 5);
    const QPointF content = layout.status.topLeft() + QPointF(10, 8);
    // A hundredth of a pixel of rounding aside.
    const QRectF inside = layout.status.adjusted(10 - 0.01, 8 - 0.01, -10 + 0.01, -8 + 0.01);
    std::vector<QRectF> placed;
    for (const QRectF& cap : line.caps) {
        placed.push_back(cap.translated(content));
        EXPECT_TRUE(inside.contains(placed.back())) << "a keycap leaves the status box";
    }
    const QImage image = fromScreen(menu, placed, QStringLiteral("longest-shortcut-tray-panel"));
    expectReadableLabels(image, longest.keys(), placed, line.capSize);
    EXPECT_EQ(line.rows, 2) << "five caps wrap rather than shrink below a readable size";
    EXPECT_TRUE(inside.contains(line.text.translated(content)));
    EXPECT_GE(menu.height(), layout.height);
}

TEST(LongestShortcut, DropWindowHintShowsEveryTextAndKeycapWhole)
{
    Preferences::shared().setShortcut(longest);
    MainWindowController controller;
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));

    const ContentView* view = controller.content();
    const look::KeycapLineLayout line = view->hintLine();
    const QFontMetricsF metrics(ContentView::hintFont());
    EXPECT_GE(line.text.width(), metrics.horizontalAdvance(droplook::hint(longest)));
    const QRectF row = droplook::hintRowRect(droplook::hintRowHeightFor(line));
    const QPointF origin =
        view->mapTo(window, QPoint(0, 0)) + row.topLeft() + QPointF(0, (row.height() - line.height) / 2);
    const QRectF inside(QPointF(0, 0), QSizeF(window->size()));
    ASSERT_EQ(line.caps.size(), 5u);
    std::vector<QRectF> placed;
    for (const QRectF& cap : line.caps) {
        placed.push_back(cap.translated(origin));
        EXPECT_TRUE(inside.contains(placed.back()));
    }
    const QImage image = fromScreen(*window, placed, QStringLiteral("longest-shortcut-drop-window"));
    expectReadableLabels(image, longest.keys(), placed, line.capSize);
    EXPECT_GE(line.text.left(), 0);
    EXPECT_LE(line.text.right(), row.width());
    // The card keeps clear of the taller hint.
    EXPECT_LE(view->cardRect().bottom() + 18, row.top() + 1e-9);
}

TEST(LongestShortcut, SettingsCardShowsEveryTextAndKeycapWhole)
{
    test::TempDir dir;
    Defaults defaults{QString::fromStdString((dir / "Morphlane.conf").string())};
    Preferences prefs{defaults};
    prefs.setShortcut(longest);
    AutostartLoginItem loginItem{dir / "autostart", "/usr/bin/morphlane"};
    SettingsView::Context context;
    context.prefs = &prefs;
    context.loginItem = &loginItem;
    context.version = QStringLiteral("1.4.0");
    SettingsView* view = nullptr;
    std::unique_ptr<QWidget> window(makeSettingsWindow(std::move(context), &view));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
    ShortcutCard& card = view->shortcutCard();
    const_cast<KeycapRow&>(card.keycaps()).finishAnimations();

    const KeycapRow& row = card.keycaps();
    const QRectF inside(QPointF(0, 0), QSizeF(window->size()));
    const QRectF cardRect(card.mapTo(window.get(), QPoint(0, 0)), QSizeF(card.size()));
    ASSERT_EQ(row.capRects().size(), 5u);
    std::vector<QRectF> placed;
    for (const QRectF& cap : row.capRects()) {
        placed.push_back(cap.translated(row.mapTo(window.get(), QPoint(0, 0))));
        EXPECT_TRUE(cardRect.contains(placed.back())) << "a keycap leaves the card";
    }
    const QImage image = fromScreen(*window, placed, QStringLiteral("longest-shortcut-settings-card"));
    expectReadableLabels(image, row.keys(), placed, row.shownCapSize());
    EXPECT_TRUE(inside.contains(cardRect));
    // Every label of the card: as wide as its text, inside the card.
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->contentsRect().width(), QFontMetricsF(label->font()).horizontalAdvance(label->text()) - 0.5);
        EXPECT_TRUE(cardRect.contains(QRectF(label->mapTo(window.get(), QPoint(0, 0)), QSizeF(label->size()))));
    }
    for (const QPushButton* chip : card.findChildren<QPushButton*>()) {
        SCOPED_TRACE(chip->text().toStdString());
        EXPECT_GE(chip->width(), QFontMetricsF(ChipStyle::font()).horizontalAdvance(chip->text()));
        EXPECT_TRUE(cardRect.contains(QRectF(chip->mapTo(window.get(), QPoint(0, 0)), QSizeF(chip->size()))));
    }
}

} // namespace
} // namespace morphlane
