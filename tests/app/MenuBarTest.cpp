// The tray: where its panel opens, what the panel says and draws, and what its rows, keys and clicks do.
#include "GallerySupport.h"
#include "MenuBarPanel.h"
#include "MenuBarPlacement.h"
#include "QtPrinters.h"
#include "app/MenuBarExtra.h"
#include "app/MenuBarLabel.h"
#include "app/MenuBarMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

namespace morphlane {
namespace {

using test::at;

// --- Placement -------------------------------------------------------------------------------------------------

struct PlacementCase {
    const char* name;
    QSize panel;
    QRect anchor;
    QRect available;
    QPoint expected;
};

TEST(MenuBarPlacement, OpensNextToTheIconOnTheSideAwayFromItsEdgeAndStaysOnScreen)
{
    const QSize panel(270, 300);
    const std::vector<PlacementCase> cases{
        // A top panel that reserves 28 pixels: below the icon, centred on it.
        {"top, middle", panel, {950, 4, 20, 20}, {0, 28, 1920, 1052}, {824, 28}},
        // Near the right end the panel is pushed back inside the screen.
        {"top, right end", panel, {1890, 4, 20, 20}, {0, 28, 1920, 1052}, {1650, 28}},
        {"top, left end", panel, {2, 4, 20, 20}, {0, 28, 1920, 1052}, {0, 28}},
        // A bottom panel: above the icon, kept inside the area the panel leaves free.
        {"bottom, right end", panel, {1850, 1050, 20, 20}, {0, 0, 1920, 1040}, {1650, 740}},
        // Side panels: beside the icon, centred on it vertically, kept inside.
        {"left", panel, {10, 500, 20, 20}, {48, 0, 1872, 1080}, {48, 359}},
        {"right, bottom corner", panel, {1890, 1060, 20, 20}, {0, 0, 1872, 1080}, {1602, 780}},
        // A tray that reserves nothing (the icon lies inside the area): the nearest edge decides.
        {"pointer near the top", panel, {100, 50, 1, 1}, {0, 0, 1920, 1080}, {0, 55}},
        {"pointer near the right", panel, {1900, 600, 1, 1}, {0, 0, 1920, 1080}, {1626, 450}},
        // A second screen to the right of the first.
        {"second screen, bottom", panel, {3150, 1000, 20, 20}, {1920, 0, 1280, 1024}, {2930, 696}},
        // A panel taller than the screen keeps its top visible.
        {"taller than the screen", panel, {400, 150, 20, 20}, {0, 0, 800, 200}, {274, 0}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint placed = placeMenuPanel(c.panel, c.anchor, c.available);
        EXPECT_EQ(placed.x(), c.expected.x());
        EXPECT_EQ(placed.y(), c.expected.y());
        if (c.panel.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(QRect(placed, c.panel))) << c.name;
        }
    }
}

// --- Texts -----------------------------------------------------------------------------------------------------

TEST(MenuBarMenu, SubtitleIsTheVersionUntilSomethingWasConvertedThenTheCountInTheLocalesNotation)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        qint64 converted;
        QString version;
        QLocale locale;
        QString expected;
    };
    const std::vector<Case> cases{
        {0, QStringLiteral("1.4.0"), english, QStringLiteral("Version 1.4.0")},
        {0, QString(), english, QStringLiteral("Version ")},
        {1, QStringLiteral("1.4.0"), english, QStringLiteral("1 file converted")},
        {2, QStringLiteral("1.4.0"), english, QStringLiteral("2 files converted")},
        {1234, QStringLiteral("1.4.0"), english, QStringLiteral("1,234 files converted")},
        {1234, QStringLiteral("1.4.0"), german, QStringLiteral("1.234 files converted")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarMenu::subtitle(c.converted, c.version, c.locale), c.expected) << c.converted;
}

TEST(MenuBarMenu, ShortcutHintSaysTapForModifiersAlonePressForAShortcutWithAKey)
{
    Shortcut modifiersOnly;
    modifiersOnly.modifiers = (1u << 17) | (1u << 18);
    Shortcut withKey = modifiersOnly;
    withKey.keyCode = 49;
    withKey.keyLabel = QStringLiteral("Space");
    EXPECT_EQ(MenuBarMenu::shortcutHint(modifiersOnly), QStringLiteral("Select files in the file manager, tap"));
    EXPECT_EQ(MenuBarMenu::shortcutHint(withKey), QStringLiteral("Select files in the file manager, press"));
}

// --- The panel -------------------------------------------------------------------------------------------------

struct Calls {
    int dropWindow = 0;
    int settings = 0;
    int updates = 0;
    int feedback = 0;
    int keyboardAccess = 0;
    int quit = 0;
};

MenuBarMenu::State stateWith(bool trusted, qint64 converted, bool dev)
{
    MenuBarMenu::State state;
    state.trusted = trusted;
    state.converted = converted;
    state.shortcut.modifiers = (1u << 17) | (1u << 18);
    state.developmentBuild = dev;
    state.version = QStringLiteral("1.4.0");
    return state;
}

class MenuBarMenuTest : public testing::Test {
protected:
    MenuBarMenu::Actions actions()
    {
        return {[this] { ++calls.dropWindow; }, [this] { ++calls.settings; },       [this] { ++calls.updates; },
                [this] { ++calls.feedback; },   [this] { ++calls.keyboardAccess; }, [this] { ++calls.quit; }};
    }

    std::unique_ptr<MenuBarMenu> makeMenu(const MenuBarMenu::State& state)
    {
        auto menu = std::make_unique<MenuBarMenu>(actions(), [state] { return state; });
        return menu;
    }

    // On an X server the panel is shown as a window of its own, away from the pointer, so that a snapshot is also
    // read from the screen; offscreen it is only drawn.
    static void showOnScreen(QWidget& widget)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        widget.move(16, 16);
        widget.show();
        ASSERT_TRUE(
            test::waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 20000));
    }

    static MenuBarPanel* panelOf(MenuBarMenu& menu)
    {
        for (QWidget* child : menu.findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<MenuBarPanel*>(child))
                return panel;
        return nullptr;
    }

    static QStringList titles(MenuBarPanel& panel)
    {
        QStringList list;
        for (const MenuBarPanel::Row& row : panel.rows())
            list << row.title;
        return list;
    }

    Calls calls;
};

TEST_F(MenuBarMenuTest, RowsInOrderWithoutTheUpdateCheckInADevelopmentBuild)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    MenuBarPanel* panel = panelOf(*menu);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(titles(*panel), (QStringList{QStringLiteral("Convert files…"), QStringLiteral("Settings"),
                                           QStringLiteral("Check for Updates"), QStringLiteral("Send Feedback"),
                                           QStringLiteral("Quit Morphlane")}));
    EXPECT_EQ(panel->rows()[1].key, QStringLiteral("Ctrl+,"));
    EXPECT_EQ(panel->rows()[4].key, QStringLiteral("Ctrl+Q"));
    const int releaseHeight = menu->height();

    menu->setState(stateWith(true, 0, true));
    EXPECT_EQ(titles(*panel), (QStringList{QStringLiteral("Convert files…"), QStringLiteral("Settings"),
                                           QStringLiteral("Send Feedback"), QStringLiteral("Quit Morphlane")}));
    EXPECT_EQ(menu->width(), MenuBarMenu::panelWidth);
    EXPECT_LT(menu->height(), releaseHeight);
}

TEST_F(MenuBarMenuTest, DrawsTheMarkTheRowsTheKeycapsOrTheWarningAndTheDevBadge)
{
    struct Case {
        const char* name;
        MenuBarMenu::State state;
    };
    const std::vector<Case> cases{
        {"menubar-trusted-none-converted", stateWith(true, 0, false)},
        {"menubar-trusted-1234-converted", stateWith(true, 1234, false)},
        {"menubar-not-trusted", stateWith(false, 1, false)},
        {"menubar-development-build", stateWith(true, 5, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = makeMenu(c.state);
        MenuBarPanel* panel = panelOf(*menu);
        ASSERT_NE(panel, nullptr);
        showOnScreen(*menu);
        const QImage image = test::snapshot(*menu, QString::fromLatin1(c.name));
        const MenuBarPanel::Layout& layout = panel->layout();

        // The mark's white centre dot, and the dark panel around it.
        const QPointF logo = layout.header.topLeft() + QPointF(17, 17);
        EXPECT_GT(at(image, logo.x(), logo.y()).lightness(), 220);
        EXPECT_LT(at(image, layout.header.right() - 2, layout.header.bottom() - 2).lightness(), 110);
        // The first row's blue tile.
        const QRectF row = layout.rows.front();
        const QColor tile = at(image, row.left() + 8, row.top() + 6);
        EXPECT_GT(tile.blue(), 200);
        EXPECT_LT(tile.red(), 120);
        // The divider sits above the quit row.
        EXPECT_LT(layout.divider.bottom(), layout.rows.back().top());

        const QRectF status = layout.status;
        if (c.state.trusted) {
            // Two light keycaps on a line under the sentence (Linux names do not fit beside it).
            const look::KeycapLineLayout line = MenuBarPanel::shortcutLine(c.state.shortcut);
            ASSERT_EQ(line.caps.size(), 2u);
            const QPointF cap = status.topLeft() + QPointF(10, 8) + line.caps.back().center();
            EXPECT_GT(at(image, cap.x(), cap.y() - 6).lightness(), 200);
            EXPECT_LT(at(image, status.right() - 4, cap.y() - 6).lightness(), 180) << "nothing past the caps";
        } else {
            // No keycaps: the orange "Fix" sits at the right end of the warning.
            EXPECT_LT(at(image, status.right() - 14, status.center().y() - 6).lightness(), 180);
            bool orange = false;
            for (int x = 0; x < 30 && !orange; ++x)
                for (int y = -5; y <= 5 && !orange; ++y) {
                    const QColor pixel = at(image, status.right() - 10 - x, status.center().y() + y);
                    orange = pixel.red() > 180 && pixel.green() > 80 && pixel.green() < 180 && pixel.blue() < 80;
                }
            EXPECT_TRUE(orange);
        }
        // The orange "DEV" badge right of the name, only in a development build.
        bool badge = false;
        const qreal nameRight = layout.header.left() + 34 + 10 + 70;
        for (int x = 0; x < 60 && !badge; ++x) {
            const QColor pixel = at(image, nameRight + x, layout.header.center().y() - 8);
            badge = pixel.red() > 200 && pixel.green() > 100 && pixel.green() < 170 && pixel.blue() < 70;
        }
        EXPECT_EQ(badge, c.state.developmentBuild);
    }
}

TEST_F(MenuBarMenuTest, HoveringLightsARowAndLeavingClearsIt)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    MenuBarPanel* panel = panelOf(*menu);
    const QRectF row = panel->layout().rows[1];
    showOnScreen(*menu);
    const QImage before = menu->grab().toImage();
    QMouseEvent move(QEvent::MouseMove, row.center(), panel->mapToGlobal(row.center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &move);
    EXPECT_EQ(panel->hoveredRow(), 1);
    const QImage lit = test::snapshot(*menu, QStringLiteral("menubar-hovered-settings"));
    const QPointF probe(row.left() + 3, row.center().y());
    EXPECT_GT(at(lit, probe.x(), probe.y()).lightness(), at(before, probe.x(), probe.y()).lightness() + 8);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_EQ(panel->hoveredRow(), -1);
}

TEST_F(MenuBarMenuTest, ARowClosesThePanelFirstAndActsOnTheNextTurn)
{
    struct Case {
        int row;
        int Calls::*counter;
    };
    const std::vector<Case> cases{
        {0, &Calls::dropWindow},
        {1, &Calls::settings},
        {2, &Calls::updates},
        {3, &Calls::feedback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto menu = makeMenu(stateWith(true, 0, false));
        menu->popup(QRect(100, 0, 20, 20));
        ASSERT_TRUE(menu->isVisible());
        MenuBarPanel* panel = panelOf(*menu);
        QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->layout().rows[c.row].center().toPoint());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(calls.*c.counter, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(calls.*c.counter, 1);
        calls = {};
    }
}

TEST_F(MenuBarMenuTest, TheIconsMenuHoldsTheStatusAndEveryRowAndActsAsTheRowsDo)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    menu->setState(stateWith(true, 0, false));
    QMenu iconMenu;
    menu->fillIconMenu(iconMenu);
    QStringList texts;
    for (QAction* action : iconMenu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Select files in the file manager, tap Super+Shift"), "-",
                                  QStringLiteral("Convert files…"), QStringLiteral("Settings"),
                                  QStringLiteral("Check for Updates"), QStringLiteral("Send Feedback"), "-",
                                  QStringLiteral("Quit Morphlane")}));
    EXPECT_FALSE(iconMenu.actions().front()->isEnabled());
    iconMenu.actions()[3]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.settings, 1);
    iconMenu.actions().back()->trigger();
    EXPECT_EQ(calls.quit, 1);

    // Without keyboard access the first item asks for it.
    menu->setState(stateWith(false, 0, false));
    menu->fillIconMenu(iconMenu);
    iconMenu.actions().front()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.keyboardAccess, 1);
}

TEST_F(MenuBarMenuTest, PlacedByTheDesktopItIsAWindowThatOpensWithoutAnIconPosition)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    menu->setPlacedByDesktop(true);
    EXPECT_EQ(menu->windowType(), Qt::Tool);
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
    menu->popup(QRect());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    menu->setPlacedByDesktop(false);
    EXPECT_EQ(menu->windowType(), Qt::Popup);
}

TEST_F(MenuBarMenuTest, QuitActsAtOnceWithoutClosingThePanel)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    menu->popup(QRect(100, 0, 20, 20));
    MenuBarPanel* panel = panelOf(*menu);
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->layout().rows.back().center().toPoint());
    EXPECT_EQ(calls.quit, 1);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(MenuBarMenuTest, TheWarningAsksForKeyboardAccessAfterClosingTheKeycapsDoNothing)
{
    auto menu = makeMenu(stateWith(false, 0, false));
    menu->popup(QRect(100, 0, 20, 20));
    MenuBarPanel* panel = panelOf(*menu);
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->layout().status.center().toPoint());
    EXPECT_FALSE(menu->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.keyboardAccess, 1);

    auto trusted = makeMenu(stateWith(true, 0, false));
    trusted->popup(QRect(100, 0, 20, 20));
    MenuBarPanel* trustedPanel = panelOf(*trusted);
    QTest::mouseClick(trustedPanel, Qt::LeftButton, Qt::NoModifier, trustedPanel->layout().status.center().toPoint());
    QCoreApplication::processEvents();
    EXPECT_TRUE(trusted->isVisible());
    EXPECT_EQ(calls.keyboardAccess, 1);
}

TEST_F(MenuBarMenuTest, KeysWhileOpenEscapeClosesCtrlCommaOpensSettingsCtrlQQuits)
{
    auto menu = makeMenu(stateWith(true, 0, false));
    menu->popup(QRect(100, 0, 20, 20));
    QTest::keyClick(menu.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(calls.quit, 1);
    EXPECT_TRUE(menu->isVisible());

    QTest::keyClick(menu.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_FALSE(menu->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.settings, 1);

    menu->popup(QRect(100, 0, 20, 20));
    QTest::keyClick(menu.get(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.settings, 1);
    // Closed by a key, it opens again at the icon's next click; closed by a press outside, that press's own click
    // on the icon is not taken as a new one.
    EXPECT_EQ(menu->msecsSinceClosedByPress(), -1);
    menu->popup(QRect(100, 0, 20, 20));
    QTest::mousePress(menu.get(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_GE(menu->msecsSinceClosedByPress(), 0);
    QTest::mouseRelease(menu.get(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
}

TEST_F(MenuBarMenuTest, ReadsWhatItShowsEachTimeItOpensAndStaysOnTheScreen)
{
    MenuBarMenu::State state = stateWith(false, 0, false);
    MenuBarMenu menu(actions(), [&state] { return state; });
    menu.popup(QRect());
    EXPECT_FALSE(menu.state().trusted);
    menu.hide();
    state.trusted = true;
    state.converted = 7;
    EXPECT_FALSE(menu.state().trusted);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    menu.popup(QRect(available.right() - 10, available.top(), 20, 20));
    EXPECT_TRUE(menu.state().trusted);
    EXPECT_EQ(menu.state().converted, 7);
    EXPECT_TRUE(available.contains(menu.geometry())) << menu.geometry().x() << "," << menu.geometry().y();
}

// --- The icon --------------------------------------------------------------------------------------------------

TEST(MenuBarLabel, SixDotsAroundACentreDotInTheTintAndDevAfterItInADevelopmentBuild)
{
    const QColor tint(240, 240, 240);
    const QImage icon = MenuBarLabel::icon(tint, 2);
    test::keep(icon, QStringLiteral("menubar-icon"));
    EXPECT_EQ(icon.size(), QSize(36, 36));
    EXPECT_TRUE(test::near(at(icon, 9, 9), tint));       // centre dot
    EXPECT_TRUE(test::near(at(icon, 9, 2.4), tint));     // the dot straight above
    EXPECT_TRUE(test::near(at(icon, 14.7, 12.3), tint)); // lower right dot
    EXPECT_EQ(at(icon, 9, 4.8).alpha(), 0);              // between the dot above and the centre
    EXPECT_EQ(at(icon, 1, 1).alpha(), 0);

    // A development build keeps the square a tray slot has, with the orange "DEV" badge across its bottom.
    const QImage dev = MenuBarLabel::image(tint, true, 2);
    test::keep(dev, QStringLiteral("menubar-icon-dev"));
    EXPECT_EQ(dev.size(), QSize(36, 36));
    // The badge's round ends are orange, clear of the word.
    for (const qreal x : {1.5, 16.5}) {
        const QColor badge = at(dev, x, 14.5);
        EXPECT_GT(badge.red(), 220) << badge;
        EXPECT_GT(badge.green(), 110) << badge;
        EXPECT_LT(badge.blue(), 60) << badge;
    }
    EXPECT_TRUE(test::near(at(dev, 9, 7), tint)) << "the mark's centre dot, moved up";
    EXPECT_EQ(MenuBarLabel::image(tint, false, 1).size(), QSize(18, 18));
}

TEST(MenuBarLabel, TheTintIsTheTraysOwnThenOneThatStandsOutOnItsPanel)
{
    const QColor fallback(10, 200, 10);
    const struct {
        const char* name;
        TrayColors tray;
        QColor expected;
    } cases[] = {
        {"the tray names its colour", {QColor(250, 0, 0), QColor(20, 20, 20)}, QColor(250, 0, 0)},
        {"a dark panel", {std::nullopt, QColor(32, 32, 32)}, QColor(240, 240, 240)},
        {"a light panel", {std::nullopt, QColor(240, 240, 236)}, QColor(28, 28, 30)},
        {"nothing known", {}, fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarLabel::tintFor(c.tray, fallback), c.expected);
    }
}

TEST(MenuBarExtra, TheIconFollowsTheDesktopsTextColour)
{
    const QPalette original = QGuiApplication::palette();
    const auto centre = [](const MenuBarExtra& extra) {
        const QImage image = extra.icon().pixmap(QSize(18, 18), 1.0).toImage();
        return image.pixelColor(9, 9);
    };
    AppRoutes routes;
    MenuBarExtra extra(routes);
    for (const QColor tint : {QColor(250, 30, 30), QColor(30, 30, 250)}) {
        QPalette palette = original;
        palette.setColor(QPalette::WindowText, tint);
        QGuiApplication::setPalette(palette);
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::near(centre(extra), tint)) << centre(extra).name().toStdString();
    }
    QGuiApplication::setPalette(original);
}

} // namespace
} // namespace morphlane
