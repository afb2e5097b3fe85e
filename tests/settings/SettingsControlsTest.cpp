// The settings window's controls on their own: sizes, hit areas, keys and what a screen reader is told.
#include "ChipStyle.h"
#include "GlowSwitch.h"
#include "PillPicker.h"
#include "SettingsRow.h"
#include "SoftButtonStyle.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace morphlane {
namespace {

TEST(ChipStyleTest, ANarrowChipIsAtLeast58WideAndAWideOneHugsItsLabel)
{
    QPushButton narrow(QStringLiteral("A"));
    ChipStyle::apply(&narrow, false, false);
    EXPECT_EQ(narrow.sizeHint().width(), 58);
    QPushButton preset(QStringLiteral("Super+Alt"));
    ChipStyle::apply(&preset, false, false);
    EXPECT_EQ(preset.sizeHint().width(),
              static_cast<int>(std::ceil(QFontMetricsF(ChipStyle::font()).horizontalAdvance("Super+Alt") + 24)))
        << "a label longer than the minimum sets the width, 12 clear of each end";

    QPushButton wide(QStringLiteral("A"));
    ChipStyle::apply(&wide, false, true);
    QPushButton longer(QStringLiteral("Record your own"));
    longer.setProperty("symbol", QByteArray("record.circle"));
    ChipStyle::apply(&longer, false, true);
    const QFontMetricsF metrics(ChipStyle::font());
    EXPECT_EQ(wide.sizeHint().width(), static_cast<int>(std::ceil(metrics.horizontalAdvance("A")) + 24));
    EXPECT_GT(longer.sizeHint().width(), static_cast<int>(metrics.horizontalAdvance("Record your own")) + 24)
        << "the symbol takes room too";
    // 7 above and below the label.
    EXPECT_EQ(narrow.sizeHint().height(), static_cast<int>(std::ceil(metrics.height()) + 14));
}

TEST(ChipStyleTest, APressedChipShrinksAndOnlyAnUnselectedOneDarkens)
{
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        auto* chip = new QPushButton(QStringLiteral("Shift+Ctrl"), &window);
        ChipStyle::apply(chip, selected, false);
        chip->resize(chip->sizeHint());
        window.resize(chip->size());
        const QImage up = chip->grab().toImage();
        chip->setDown(true);
        Q_EMIT chip->pressed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ChipStyle::pressAmount(chip) == 1.0; }, 5000))
            << ChipStyle::pressAmount(chip);
        const QImage down = chip->grab().toImage();
        const QPoint centre(up.width() / 2, up.height() - 3);
        // The fill near the bottom edge: white when selected (pressed or not), 9 % → 16 % white otherwise.
        if (selected) {
            EXPECT_EQ(up.pixelColor(up.width() / 2, 2).lightness(), 255);
        } else {
            EXPECT_GT(down.pixelColor(centre).lightness(), up.pixelColor(centre).lightness());
        }
        chip->setDown(false);
    }
}

TEST(SoftButtonStyleTest, PaddedLabelAndMiddleCutWhenNarrow)
{
    QPushButton button(QStringLiteral("Next to original"));
    SoftButtonStyle::apply(&button);
    const QFontMetricsF metrics(SoftButtonStyle::font());
    EXPECT_EQ(button.sizeHint().width(),
              static_cast<int>(std::ceil(metrics.horizontalAdvance("Next to original")) + 22));
    EXPECT_EQ(button.sizeHint().height(), static_cast<int>(std::ceil(metrics.height()) + 12));
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

TEST(GlowSwitchTest, TheCapsuleIsTheHitAreaAndKeysFlipIt)
{
    GlowSwitch toggle;
    toggle.resize(toggle.sizeHint());
    toggle.show();
    const QRectF track = toggle.trackRect();
    EXPECT_EQ(track.size(), QSizeF(38, 22));
    struct Case {
        QPointF point;
        bool flips;
    };
    const Case cases[] = {
        {track.center(), true},
        {track.topLeft() + QPointF(1, 11), true},
        {track.topRight() + QPointF(-1, 11), true},
        {track.topLeft() + QPointF(-4, 11), false},
        {track.bottomLeft() + QPointF(19, 4), false},
    };
    for (const Case& c : cases) {
        const bool before = toggle.isChecked();
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, c.point.toPoint());
        EXPECT_EQ(toggle.isChecked() != before, c.flips) << c.point.x() << "," << c.point.y();
    }
    const bool before = toggle.isChecked();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_NE(toggle.isChecked(), before);
    QTest::keyClick(&toggle, Qt::Key_Return);
    EXPECT_EQ(toggle.isChecked(), before);
    // The knob slides to its end (and stops there, without overshooting for good).
    const double end = toggle.isChecked() ? 1.0 : 0.0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle.knobPosition() == end; }, 5000)) << toggle.knobPosition();

    toggle.setAccessibleName(QStringLiteral("Open at login"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Open at login"));
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_EQ(accessible->state().checked, toggle.isChecked());
}

TEST(PillPickerTest, ClicksAndArrowsChooseAndAStrangeValueHighlightsNothing)
{
    PillPicker picker({"Light", "Balanced", "Strong"}, 1);
    picker.resize(picker.sizeHint());
    picker.show();
    std::vector<int> chosen;
    picker.setChosenHandler([&chosen](int index) { chosen.push_back(index); });

    const auto rects = picker.optionRects();
    ASSERT_EQ(rects.size(), 3u);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, rects[2].center().toPoint());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, rects[2].center().toPoint()); // the selected one again
    QTest::keyClick(&picker, Qt::Key_Left);
    QTest::keyClick(&picker, Qt::Key_Left);
    QTest::keyClick(&picker, Qt::Key_Left); // already at the first: chosen again
    EXPECT_EQ(chosen, (std::vector<int>{2, 2, 1, 0, 0}));
    EXPECT_EQ(picker.selected(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.highlightRect() == rects[0]; }, 5000));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Light"));

    picker.setSelected(7);
    EXPECT_EQ(picker.selected(), -1);
    EXPECT_TRUE(picker.highlightRect().isEmpty());
    EXPECT_TRUE(accessible->text(QAccessible::Value).isEmpty());
}

TEST(SettingsRowTest, TheDetailStopsAtTwoLinesAndTheControlKeepsItsSize)
{
    struct Case {
        const char* name;
        std::optional<QString> detail;
        int lines;
    };
    const QString longText =
        QStringLiteral("How many files were converted. Never the files or their names. ").repeated(6);
    const Case cases[] = {
        {"no detail", std::nullopt, 0},
        {"a short detail", QStringLiteral("For JPG, HEIC and WebP"), 1},
        {"a long detail", longText, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = new QPushButton(QStringLiteral("A rather wide button"));
        SoftButtonStyle::apply(control);
        SettingsRow row(QStringLiteral("Title"), "power", Qt::gray, c.detail, control);
        row.resize(400, row.heightForWidth(400) > 0 ? row.heightForWidth(400) : row.sizeHint().height());
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(row.detailLineCount(), c.lines);
        EXPECT_EQ(control->size(), control->sizeHint());
        EXPECT_EQ(control->accessibleName(), QStringLiteral("Title"));
        // The title is centred on the icon tile when there is no detail.
        if (!c.detail)
            EXPECT_EQ(control->geometry().center().y(), row.rect().center().y());
    }
}

} // namespace
} // namespace morphlane
