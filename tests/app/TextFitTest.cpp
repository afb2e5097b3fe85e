// The shortcut's sentence and keycaps in the tray panel and under the drop window's card, for every shortcut the
// recorder accepts: nothing is cut, nothing overlaps, nothing leaves its box.
#include "DropLook.h"
#include "MenuBarPanel.h"
#include "app/ContentView.h"
#include "app/MenuBarMenu.h"
#include "platform/Keyboard.h"
#include "ui/LookGeometry.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace morphlane {
namespace {

using namespace Keyboard;

/// Every shortcut the recorder accepts, up to all four modifiers with a wide key.
std::vector<Shortcut> acceptedShortcuts()
{
    struct Key {
        std::optional<std::uint16_t> code;
        std::optional<QString> label;
    };
    const std::vector<Key> keys{{std::nullopt, std::nullopt},
                                {40, QStringLiteral("K")},
                                {20, QStringLiteral("3")},
                                {111, QStringLiteral("F12")},
                                {spaceKeyCode, QStringLiteral("Space")}};
    std::vector<Shortcut> shortcuts;
    for (std::uint64_t bits = 1; bits < 16; ++bits) {
        const std::uint64_t modifiers = (bits & 1 ? shiftFlag : 0) | (bits & 2 ? controlFlag : 0) |
                                        (bits & 4 ? optionFlag : 0) | (bits & 8 ? commandFlag : 0);
        for (const Key& key : keys) {
            const Shortcut shortcut{modifiers, key.code, key.label};
            if (!shortcut.problem())
                shortcuts.push_back(shortcut);
        }
    }
    return shortcuts;
}

/// Checks that the sentence (`painted` wide in its font) and the caps of `layout` stay whole inside `width`.
void expectFits(const look::KeycapLineLayout& layout, qreal painted, qreal width, std::size_t keyCount)
{
    EXPECT_GE(layout.text.width(), painted) << "the sentence is cut";
    EXPECT_GE(layout.text.left(), 0);
    EXPECT_LE(layout.text.right(), width);
    ASSERT_EQ(layout.caps.size(), keyCount);
    // Still readable: no cap is drawn smaller than the smallest readable cap, so no name below the least size.
    EXPECT_GE(layout.capSize, look::minimumKeycapSize - 1e-9);
    for (std::size_t i = 0; i < layout.caps.size(); ++i) {
        const QRectF& cap = layout.caps[i];
        EXPECT_GE(cap.left(), 0);
        EXPECT_LE(cap.right(), width + 1e-9);
        EXPECT_GE(cap.top(), 0);
        EXPECT_LE(cap.bottom(), layout.height + 1e-9);
        EXPECT_FALSE(cap.intersects(layout.text)) << "a cap covers the sentence";
        // Along a row, or on the next row below it.
        if (i > 0 && layout.caps[i - 1].top() == cap.top()) {
            EXPECT_LE(layout.caps[i - 1].right(), cap.left()) << "caps overlap";
        } else if (i > 0) {
            EXPECT_LE(layout.caps[i - 1].bottom(), cap.top()) << "rows overlap";
        }
    }
}

TEST(TextFit, TrayStatusLineHoldsEveryAcceptedShortcut)
{
    const qreal width = MenuBarMenu::panelWidth - 2 * 12 - 2 * 10;
    const QFontMetricsF metrics(MenuBarPanel::shortcutFont());
    for (const Shortcut& shortcut : acceptedShortcuts()) {
        SCOPED_TRACE(shortcut.text().toStdString());
        const look::KeycapLineLayout line = MenuBarPanel::shortcutLine(shortcut);
        expectFits(line, metrics.horizontalAdvance(MenuBarMenu::shortcutHint(shortcut)), width,
                   static_cast<std::size_t>(shortcut.keys().size()));
        // The sentence keeps one line: no word of it wraps.
        EXPECT_LE(line.text.height(), metrics.height() + 1);
        // The status box grows with the line; the panel stays on its rows.
        MenuBarMenu::State state;
        state.trusted = true;
        state.shortcut = shortcut;
        const MenuBarPanel::Layout panel = MenuBarPanel::layoutFor(state, 5);
        EXPECT_GE(panel.status.height(), line.height + 2 * 8);
        EXPECT_LT(panel.status.bottom(), panel.rows.front().top());
    }
    // The longest one: four modifiers and Space, on a line under the sentence at nearly the designed size.
    const Shortcut longest{modifierMask, spaceKeyCode, QStringLiteral("Space")};
    const look::KeycapLineLayout line = MenuBarPanel::shortcutLine(longest);
    EXPECT_TRUE(line.stacked);
    EXPECT_GT(line.capSize, 20);
}

TEST(TextFit, DropHintHoldsEveryAcceptedShortcutAndTheCardKeepsItsRingAndTexts)
{
    const qreal width = droplook::windowWidth - 44;
    const QFontMetricsF metrics(ContentView::hintFont());
    for (const Shortcut& shortcut : acceptedShortcuts()) {
        SCOPED_TRACE(shortcut.text().toStdString());
        const QString text = droplook::hint(shortcut);
        const look::KeycapLineLayout line =
            droplook::hintLine(QSizeF(metrics.horizontalAdvance(text), metrics.height()), shortcut.keys());
        expectFits(line, metrics.horizontalAdvance(text), width, static_cast<std::size_t>(shortcut.keys().size()));
        EXPECT_EQ(line.capSize, droplook::hintCapSize) << "the window is wide enough for designed caps";
        // The card above still holds the ring (130), the title (24 bold) and the line under it, 16 and 6 apart.
        const qreal rowHeight = droplook::hintRowHeightFor(line);
        const QRectF card = droplook::cardRect(rowHeight);
        QFont title = ContentView::hintFont();
        title.setPixelSize(24);
        title.setBold(true);
        QFont subtitle = ContentView::hintFont();
        subtitle.setPixelSize(13);
        EXPECT_GE(card.height(), 130 + 16 + QFontMetricsF(title).height() + 6 + QFontMetricsF(subtitle).height() + 20);
        EXPECT_LE(card.bottom() + 18, droplook::hintRowRect(rowHeight).top() + 1e-9);
    }
    // Shift+Ctrl, the default, shares one line with its sentence as designed.
    const Shortcut preset = Shortcut::presets().front();
    const QString text = droplook::hint(preset);
    EXPECT_FALSE(droplook::hintLine(QSizeF(metrics.horizontalAdvance(text), metrics.height()), preset.keys()).stacked);
}

} // namespace
} // namespace morphlane
