// The drop window: its look in the idle and targeted states (kept as PNG in the build's gallery folder and
// checked at a few pixels), the hand-off of dropped and chosen files, and the window's life.
#include "DropLook.h"
#include "DropWindowPicture.h"
#include "FilesAndFoldersDialog.h"
#include "GallerySupport.h"
#include "TestSupport.h"
#include "app/ContentView.h"
#include "app/Defaults.h"
#include "app/MainWindowController.h"
#include "app/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Files = AppRoutes::Files;
using test::TempDir;

// --- Pure geometry -----------------------------------------------------------------------------------------

TEST(DropLookTest, SpringOvershootsThenSettlesOnItsTarget)
{
    droplook::Spring spring;
    spring.target = 1;
    qreal peak = 0;
    for (int frame = 0; frame < 120; ++frame) {
        spring.step(1.0 / 60);
        peak = std::max(peak, spring.value);
    }
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.1);
    EXPECT_TRUE(spring.settled());
    EXPECT_DOUBLE_EQ(spring.value, 1.0);
    // One long frame (a stall) does not throw it off.
    spring.target = 0;
    spring.step(5);
    EXPECT_DOUBLE_EQ(spring.value, 0.0);
}

TEST(DropLookTest, RingDotsStartAtTheTopAndFollowClockwise)
{
    struct Case {
        int index;
        qreal phase;
        QPointF expected;
    };
    const qreal r = 44;
    const Case cases[] = {
        {0, 0, {0, -r}},
        {1, 0, {r * std::sin(M_PI / 3), -r * std::cos(M_PI / 3)}},
        {3, 0, {0, r}},
        {0, M_PI / 2, {r, 0}},
    };
    for (const Case& c : cases) {
        const QPointF offset = droplook::ringDotOffset(c.index, r, c.phase);
        EXPECT_NEAR(offset.x(), c.expected.x(), 1e-9) << c.index;
        EXPECT_NEAR(offset.y(), c.expected.y(), 1e-9) << c.index;
    }
}

TEST(DropLookTest, HintSaysPressForAKeyAndTapForModifiersAlone)
{
    EXPECT_EQ(droplook::hint(Shortcut{0x40000, 49, QStringLiteral("Space")}),
              QStringLiteral("Faster: select files in the file manager and press"));
    EXPECT_EQ(droplook::hint(Shortcut{0x40000 | 0x20000, std::nullopt, std::nullopt}),
              QStringLiteral("Faster: select files in the file manager and tap"));
}

// --- The view ------------------------------------------------------------------------------------------------

class DropWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<Defaults>(QString::fromStdString((dir.path() / "settings.json").string()));
        prefs = std::make_unique<Preferences>(*defaults);
        view = std::make_unique<ContentView>(*prefs);
        view->setFilesHandler([this](const Files& files) { handed.push_back(files); });
    }

    fs::path makeFile(const std::string& name)
    {
        std::ofstream(dir.path() / name) << "x";
        return dir.path() / name;
    }

    static QString uri(const fs::path& path)
    {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
    }

    // Drags `lines` (a text/uri-list body) over the view and drops them.
    void drop(const QStringList& lines)
    {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), lines.join(QStringLiteral("\r\n")).toUtf8());
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &dropped);
        QApplication::processEvents();
    }

    void enterWithFiles(QMimeData& data)
    {
        data.setData(QStringLiteral("text/uri-list"), uri(makeFile("a.png")).toUtf8());
        QDragEnterEvent enter(view->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
    }

    bool settleAt(qreal target)
    {
        return QTest::qWaitFor([&] { return view->highlight() == target; }, 3000);
    }

    // The view drawn over an opaque dark window, as the window shows it.
    QImage picture(const QString& name)
    {
        const QImage content = view->grab().toImage();
        QImage image(content.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(content.devicePixelRatio());
        image.fill(QColor(30, 30, 30));
        QPainter(&image).drawImage(0, 0, content);
        QDir().mkpath(QStringLiteral(MORPHLANE_GALLERY_DIR));
        image.save(QStringLiteral(MORPHLANE_GALLERY_DIR "/drop-window-%1.png").arg(name));
        return image;
    }

    int centreDotHeight(const QImage& image) const { return test::centreDotHeight(image, view->cardRect()); }

    // The brightest pixel around the card's left edge, half way down: the dashed border.
    int borderLightness(const QImage& image) const
    {
        const QRectF card = view->cardRect();
        int best = 0;
        for (int y = static_cast<int>(card.center().y()) - 12; y < card.center().y() + 12; ++y)
            for (int x = static_cast<int>(card.left()) - 7; x < card.left() + 3; ++x)
                best = std::max(best, image.pixelColor(x, y).lightness());
        return best;
    }

    TempDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<ContentView> view;
    std::vector<Files> handed;
};

TEST_F(DropWindowTest, IdleAndTargetedStatesAreDrawn)
{
    view->show();
    const QImage idle = picture(QStringLiteral("idle"));
    EXPECT_NEAR(centreDotHeight(idle), 28, 2);

    QMimeData data;
    enterWithFiles(data);
    ASSERT_TRUE(view->isTargeted());
    ASSERT_TRUE(settleAt(1));
    const QImage targeted = picture(QStringLiteral("targeted"));
    // The centre dot grows to 34 (and the card to 1.02); the border brightens from 14 % to 50 % white.
    EXPECT_NEAR(centreDotHeight(targeted), 34 * 1.02, 2);
    EXPECT_GT(borderLightness(targeted), borderLightness(idle) + 40);

    // Leaving without a drop reverts all of it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->isTargeted());
    ASSERT_TRUE(settleAt(0));
    EXPECT_NEAR(centreDotHeight(picture(QStringLiteral("left"))), 28, 2);
    EXPECT_TRUE(handed.empty());
}

TEST_F(DropWindowTest, DropsHandOverTheirFilesInOrder)
{
    const fs::path folder = dir.path() / "photos";
    fs::create_directory(folder);
    const fs::path a = makeFile("a.png");
    const fs::path b = makeFile("b c.jpg");
    const fs::path c = makeFile("c.pdf");
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<Files> expected;
    };
    const Case cases[] = {
        {"three files", {uri(c), uri(a), uri(b)}, {{c, a, b}}},
        {"a folder, unexpanded", {uri(folder)}, {{folder}}},
        {"one item names no local file", {uri(a), QStringLiteral("https://example.com/x.png")}, {{a}}},
        {"nothing usable", {QStringLiteral("file://elsewhere/x.png"), QStringLiteral("not a uri")}, {}},
    };
    for (const Case& test : cases) {
        handed.clear();
        drop(test.lines);
        EXPECT_EQ(handed, test.expected) << test.name;
        EXPECT_FALSE(view->isTargeted()) << test.name;
    }
}

TEST_F(DropWindowTest, OnlyDragsOfFilesAreTaken)
{
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(view->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(view->isTargeted());
}

TEST_F(DropWindowTest, AClickOnTheCardOpensTheDialog)
{
    const fs::path a = makeFile("a.png");
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    struct Case {
        const char* name;
        QPoint click;
        Files chosen;
        int dialogs;
        std::vector<Files> expected;
    };
    const QPoint card = view->cardRect().center().toPoint();
    const QPoint beside(5, 5);
    const Case cases[] = {
        {"chosen, in the dialog's order", card, {folder, a}, 1, {{folder, a}}},
        {"cancelled", card, {}, 1, {}},
        {"beside the card", beside, {a}, 0, {}},
    };
    view->show();
    for (const Case& test : cases) {
        handed.clear();
        int dialogs = 0;
        view->setChooser([&](QWidget*) {
            ++dialogs;
            return test.chosen;
        });
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, test.click);
        EXPECT_EQ(dialogs, test.dialogs) << test.name;
        EXPECT_EQ(handed, test.expected) << test.name;
    }
}

TEST_F(DropWindowTest, TheDialogTakesFilesAndFoldersTogether)
{
    const fs::path a = makeFile("a.png");
    const fs::path folder = dir.path() / "b-folder";
    fs::create_directory(folder);
    FilesAndFoldersDialog dialog(nullptr, QStringLiteral("Convert"));
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    dialog.show();
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }, 5000));
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list->rootIndex());
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (path.endsWith(QStringLiteral("a.png")) || path.endsWith(QStringLiteral("b-folder")))
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A folder among the selection is converted, not opened: the button keeps saying so.
    QApplication::processEvents();
    QPushButton* button = dialog.acceptButton();
    ASSERT_NE(button, nullptr);
    button->repaint();
    EXPECT_EQ(button->text(), QStringLiteral("Convert"));
    // The dark look of the application's windows.
    dialog.resize(720, 460);
    const QImage picture = test::snapshot(dialog, QStringLiteral("files-and-folders-dialog"));
    EXPECT_LT(test::at(picture, 4, picture.height() / 2.0 / picture.devicePixelRatio()).lightness(), 80);
    EXPECT_LT(dialog.palette().color(QPalette::Window).lightness(), 60);
    EXPECT_GT(list->palette().color(QPalette::Text).lightness(), 200);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    Files chosen = dialog.chosen();
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (Files{a, folder}));
}

TEST_F(DropWindowTest, AFolderSelectedOrTypedIsHandedOverNotOpened)
{
    const fs::path folder = dir.path() / "photos";
    fs::create_directory(folder);
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "selected");
        FilesAndFoldersDialog dialog(nullptr, QStringLiteral("Convert"));
        dialog.setDirectory(QString::fromStdString(dir.path().string()));
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        if (typed) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("photos"));
        } else {
            dialog.selectFile(QString::fromStdString(folder.string()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->selectionModel()->hasSelection(); }, 5000));
        }
        QApplication::processEvents();
        dialog.acceptButton()->repaint();
        EXPECT_EQ(dialog.acceptButton()->text(), QStringLiteral("Convert"));
        dialog.acceptButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosen(), Files{folder});
        EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), dir.path().string()) << "nothing was opened";
    }
}

TEST_F(DropWindowTest, AnimatesOnlyWhileVisibleAndKeepsItsClock)
{
    EXPECT_FALSE(view->isAnimating());
    view->show();
    EXPECT_TRUE(view->isAnimating());
    QTest::qWait(50);
    const qreal before = view->elapsed();
    view->hide();
    EXPECT_FALSE(view->isAnimating());
    view->show();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_GE(view->elapsed(), before);
}

// Idle, only the ring moves: most frames draw its square alone, and the whole view is drawn again only when a glow
// reaches its next pixel. Each frame still draws the ring, so it turns at the display's rate.
TEST_F(DropWindowTest, IdleFramesDrawOnlyTheRing)
{
    struct PaintRecorder final : QObject {
        std::vector<QRect> rects;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                rects.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    } recorder;
    view->show();
    QTest::qWait(300);
    view->installEventFilter(&recorder);
    QTest::qWait(2000);
    view->removeEventFilter(&recorder);

    const int all = static_cast<int>(recorder.rects.size());
    const QRect whole = view->rect();
    const int full = static_cast<int>(std::count(recorder.rects.begin(), recorder.rects.end(), whole));
    // 2 s at the display's rate, on a slow machine at least a few frames.
    ASSERT_GE(all, 10);
    EXPECT_LE(full, all / 3) << full << " of " << all << " frames drew the whole view";
    for (const QRect& rect : recorder.rects)
        if (rect != whole) {
            EXPECT_LT(rect.width() * rect.height(), whole.width() * whole.height() / 6);
            // The ring's square holds the card's centre column's ring, above the card's middle.
            EXPECT_TRUE(rect.contains(QPointF(view->cardRect().center().x(), rect.center().y()).toPoint()));
        }
}

TEST(MainWindowControllerTest, ShowsOneWindowThatClosingOnlyHides)
{
    MainWindowController controller;
    EXPECT_EQ(controller.window(), nullptr);
    std::vector<Files> handed;
    controller.setFilesHandler([&](const Files& files) { handed.push_back(files); });
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Morphlane"));
    EXPECT_EQ(window->size(), QSize(520, 400));
    ASSERT_NE(controller.content(), nullptr);
    EXPECT_TRUE(controller.content()->isAnimating());
    const qreal before = controller.content()->elapsed();

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(controller.content()->isAnimating());
    // Its platform window stays: a repaint queued before the close must find it (on Wayland a gone one crashed).
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_NE(window->windowHandle()->handle(), nullptr);
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GE(controller.content()->elapsed(), before);

    // The handler given to the controller reaches the window's content.
    controller.content()->setChooser([](QWidget*) { return Files{"/tmp/x.png"}; });
    controller.content()->choose();
    EXPECT_EQ(handed, (std::vector<Files>{{"/tmp/x.png"}}));
}

} // namespace
} // namespace morphlane
