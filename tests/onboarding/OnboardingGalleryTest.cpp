// Every step of the guide drawn over its backdrop at chosen scene times on a real X server, kept as PNG in the
// build's gallery folder and checked at a few pixels.
#include "CinemaBackdrop.h"
#include "ColdOpenScene.h"
#include "ConnectScene.h"
#include "FrameDiff.h"
#include "GallerySupport.h"
#include "KeysScene.h"
#include "OnboardingTestSupport.h"
#include "PracticeRing.h"
#include "ProblemScene.h"
#include "ReadyScene.h"
#include "SceneKit.h"
#include "app/Preferences.h"
#include "onboarding/FolderAccess.h"

#include <QApplication>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using test::at;
using test::near;
using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;

// A fixed moment of the backdrop's clock, so that its blobs stand in the same place in every picture.
constexpr double backdropSeconds = 820000000;

bool bright(const QColor& color)
{
    return color.lightness() > 200;
}

bool dark(const QColor& color)
{
    return color.lightness() < 70;
}

// Whether any pixel of `area` (logical pixels) is bright: text or a white shape is drawn there.
bool anyBright(const QImage& image, const QRectF& area)
{
    for (int y = static_cast<int>(area.top()); y < area.bottom(); y += 1)
        for (int x = static_cast<int>(area.left()); x < area.right(); x += 1)
            if (bright(at(image, x, y)))
                return true;
    return false;
}

// The largest difference of any channel between two pictures of the same size, and where it is.
int largestDifference(const QImage& a, const QImage& b, QPoint& where)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            if (d > largest) {
                largest = d;
                where = QPoint(x, y);
            }
        }
    }
    return largest;
}

// The scene at `t` drawn directly, band by band, into a transparent picture at the widget's pixel ratio.
QImage drawnDirectly(SceneWidget& scene, double t)
{
    const qreal ratio = scene.devicePixelRatioF();
    QImage image((QSizeF(scene.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FrameDiff::inBands(scene.rect(), [&](const QRect& band) {
        painter.setClipRect(band);
        scene.paintAt(painter, t);
    });
    return image;
}

class OnboardingGallery : public testing::Test {
protected:
    void SetUp() override
    {
        Preferences::shared().setShortcut(session.shortcut);
        model = session.makeModel();
    }

    // The window's two lower layers (backdrop and scene) for the model's step, the scene held at `t`.
    SceneWidget& show(double t)
    {
        frame = std::make_unique<QWidget>();
        frame->setFixedSize(720, 520);
        auto* backdrop = new CinemaBackdrop(model.get(), frame.get());
        backdrop->holdAt(backdropSeconds);
        backdrop->setGeometry(0, 0, 720, 520);
        SceneWidget* made = nullptr;
        switch (model->step()) {
        case Step::hello: made = new ColdOpenScene(*model, frame.get()); break;
        case Step::problem: made = new ProblemScene(frame.get()); break;
        case Step::tryIt: made = new KeysScene(*model, frame.get()); break;
        case Step::permissions: made = new ConnectScene(*model, frame.get()); break;
        case Step::finale: made = new ReadyScene(*model, frame.get()); break;
        }
        made->setGeometry(0, 0, 720, 520);
        made->holdAt(t);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get(), 20000));
        scene = made;
        return *made;
    }

    // A model on the permissions step with every permission granted (keyboard, file manager, folders).
    void grantEverything()
    {
        for (auto location :
             {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation})
            fs::create_directories(QStandardPaths::writableLocation(location).toStdString());
        session.trusted = true;
        session.finder = FinderAccess::State::granted;
        model = session.makeModel();
        model->setStep(Step::permissions);
        model->startPolling();
        model->requestFolders();
        ASSERT_TRUE(test::waitUntil([&] { return model->permissionsReady(); }, 10000));
        model->stopPolling();
    }

    QImage shot(const QString& name) { return test::snapshot(*frame, name); }
    // The backdrop alone, as it stands behind the scene.
    QImage backdropOnly()
    {
        scene->hide();
        QImage image = frame->grab().toImage();
        scene->show();
        return image;
    }

    // A point given from the scene's centre, as drawn at time t (the scene's drift applied, then `after`).
    static QPointF drawn(QPointF fromCentre, double t, QPointF after = {})
    {
        const SceneKit::Drift d = SceneKit::drift(t);
        return QPointF(360, 260) + after + d.offset + fromCentre * d.scale;
    }

    test::FakeSession session;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<QWidget> frame;
    SceneWidget* scene = nullptr;
};

TEST_F(OnboardingGallery, HelloAssemblesTheMarkAndItsWords)
{
    show(0.5);
    const QImage early = shot(QStringLiteral("hello-0.5s"));
    const QPointF mark(0, -78);
    // At 0.5 s only the first dots are out, still far away; no tile, no centre dot, no words: the backdrop shows.
    const QImage behind = backdropOnly();
    const QPointF middle = drawn(mark, 0.5);
    EXPECT_TRUE(near(at(early, middle.x(), middle.y()), at(behind, middle.x(), middle.y()), 4))
        << at(early, middle.x(), middle.y()) << " over " << at(behind, middle.x(), middle.y());
    const QPointF dot0 = drawn(mark + ColdOpenScene::dotAt(0, 0.5), 0.5);
    EXPECT_TRUE(near(at(early, dot0.x(), dot0.y()), SceneKit::formatColor(0), 40)) << at(early, dot0.x(), dot0.y());
    EXPECT_FALSE(anyBright(early, QRectF(160, 290, 400, 120)));

    show(4);
    const QImage late = shot(QStringLiteral("hello-4s"));
    const QPointF centre = drawn(mark, 4);
    EXPECT_TRUE(bright(at(late, centre.x(), centre.y()))) << at(late, centre.x(), centre.y());
    for (int i = 0; i < 6; ++i) {
        const QPointF dot = drawn(mark + ColdOpenScene::dotHome(i), 4);
        EXPECT_TRUE(near(at(late, dot.x(), dot.y()), SceneKit::formatColor(i), 40)) << i;
    }
    // The tile stands behind the mark, grey, between the dots and the corner.
    const QPointF tile = drawn(mark + QPointF(-40, 40), 4);
    const QColor grey = at(late, tile.x(), tile.y());
    EXPECT_TRUE(grey.lightness() > 10 && grey.lightness() < 60) << grey;
    // "Every file." / "One tap." have risen.
    EXPECT_TRUE(anyBright(late, QRectF(200, 290, 320, 110)));
}

TEST_F(OnboardingGallery, ProblemChipsThenThePromise)
{
    model->setStep(Step::problem);
    show(1.5);
    const QImage chips = shot(QStringLiteral("problem-1.5s"));
    for (int i = 0; i < 8; ++i) {
        const ProblemScene::Chip chip = ProblemScene::chip(i, 1.5);
        const QPointF top = drawn(chip.offset + QPointF(0, -12), 1.5, QPointF(0, -18));
        const QColor pixel = at(chips, top.x(), top.y());
        if (ProblemScene::junk()[static_cast<std::size_t>(i)].ad)
            EXPECT_TRUE(near(pixel, SceneKit::rgb(1.0, 0.84, 0.30), 30)) << i << " " << pixel;
        else
            EXPECT_TRUE(pixel.lightness() < 90) << i << " " << pixel;
    }
    EXPECT_TRUE(anyBright(chips, QRectF(160, 200, 400, 80)));

    show(4.5);
    const QImage promise = shot(QStringLiteral("problem-4.5s"));
    const QPointF chip1 = drawn(ProblemScene::chip(1, 1.5).offset, 4.5, QPointF(0, -18));
    EXPECT_TRUE(dark(at(promise, chip1.x(), chip1.y())));
    EXPECT_TRUE(anyBright(promise, QRectF(200, 180, 320, 120)));
}

TEST_F(OnboardingGallery, TryItLightsTheHeldKey)
{
    model->setStep(Step::tryIt);
    KeysScene& keys = static_cast<KeysScene&>(show(3));
    model->handle(OnboardingKeyEvent{OnboardingKeyEvent::Type::flagsChanged, 0x20000, std::nullopt});
    ASSERT_TRUE(model->heldKeys().contains(QStringLiteral("Shift")));
    scene->repaint();
    keys.holdAt(5);
    const QImage image = shot(QStringLiteral("try-it-shift-held"));
    const std::vector<QRectF> caps = keys.keycapFrames(5);
    ASSERT_EQ(caps.size(), 2u);
    // Shift (first) is lit blue and down; Ctrl stays white.
    const QPointF shift = drawn(caps[0].center() + QPointF(-caps[0].width() / 3, caps[0].height() / 3), 5);
    const QColor lit = at(image, shift.x(), shift.y());
    EXPECT_TRUE(lit.blue() > 200 && lit.red() < 120) << lit;
    const QPointF ctrl = drawn(caps[1].center() + QPointF(-caps[1].width() / 3, caps[1].height() / 3), 5);
    EXPECT_TRUE(bright(at(image, ctrl.x(), ctrl.y()))) << at(image, ctrl.x(), ctrl.y());
    EXPECT_TRUE(anyBright(image, QRectF(250, 50, 220, 70))); // "Just tap."
}

TEST_F(OnboardingGallery, TryItRingOpenThenTheResult)
{
    model->setStep(Step::tryIt);
    model->setPractice(Practice::open);
    model->setPracticeChoice(1);
    KeysScene& keys = static_cast<KeysScene&>(show(2));
    const QImage open = shot(QStringLiteral("try-it-ring-open"));
    const QPointF ring(0, 42);
    const QPointF png = drawn(ring + PracticeRing::optionCentre(1, 0.95) + QPointF(0, 18), 2);
    EXPECT_TRUE(near(at(open, png.x(), png.y()), SceneKit::rgb(0.22, 0.52, 1.0), 50)) << at(open, png.x(), png.y());
    const QPointF jpg = drawn(ring + PracticeRing::optionCentre(0, 0.95) + QPointF(0, 18), 2);
    EXPECT_TRUE(dark(at(open, jpg.x(), jpg.y()))) << at(open, jpg.x(), jpg.y());
    // The hub shows the sunset: warm sky above the sun.
    const QPointF sky = drawn(ring + QPointF(0, -24), 2);
    const QColor warm = at(open, sky.x(), sky.y());
    EXPECT_TRUE(warm.red() > 200 && warm.blue() < 140) << warm;
    // Keys are gone while the ring is open.
    EXPECT_TRUE(keys.keycapFrames(2).front().top() > 150);

    // The pretend run finishes: sparks, then the file pair.
    model->setPractice(Practice::done);
    scene->repaint();
    keys.holdAt(2.45);
    shot(QStringLiteral("try-it-sparks"));
    keys.holdAt(5);
    const QImage done = shot(QStringLiteral("try-it-done"));
    EXPECT_TRUE(keys.showsOutput(5));
    EXPECT_TRUE(anyBright(done, QRectF(290, 50, 140, 70))); // "Done."
}

TEST_F(OnboardingGallery, PermissionsNoneGranted)
{
    model->setStep(Step::permissions);
    show(3);
    const QImage image = shot(QStringLiteral("permissions-0"));
    for (int i = 0; i < 3; ++i) {
        const QPointF badge = drawn(ConnectScene::nodes()[static_cast<std::size_t>(i)].at + QPointF(0, 22), 3);
        EXPECT_TRUE(dark(at(image, badge.x(), badge.y()))) << i << " " << at(image, badge.x(), badge.y());
    }
    EXPECT_TRUE(anyBright(image, QRectF(140, 40, 440, 60))); // "Connect it to your computer."
}

TEST_F(OnboardingGallery, PermissionsAllGranted)
{
    grantEverything();
    show(3);
    const QImage image = shot(QStringLiteral("permissions-3"));
    for (int i = 0; i < 3; ++i) {
        const auto& node = ConnectScene::nodes()[static_cast<std::size_t>(i)];
        const QPointF badge = drawn(node.at + QPointF(0, 22), 3);
        EXPECT_TRUE(near(at(image, badge.x(), badge.y()), node.color, 40))
            << i << " " << at(image, badge.x(), badge.y());
    }
    // The disc's centre glows white.
    const QPointF core = drawn(QPointF(0, -52), 3);
    EXPECT_TRUE(bright(at(image, core.x(), core.y())));
}

// A frame is drawn band by band, each band a clip, and the scenes skip what lies outside the band: the picture must
// be the one drawn in one go, on the busiest steps, during the opening and after it.
TEST_F(OnboardingGallery, AFrameDrawnBandByBandIsTheFrameDrawnInOneGo)
{
    const auto compare = [&](const char* name) {
        for (const double t : {1.3, 3.0, 7.55}) {
            SceneWidget& made = show(t);
            QImage whole(made.size(), QImage::Format_ARGB32_Premultiplied);
            whole.fill(Qt::transparent);
            QImage banded = whole;
            {
                QPainter painter(&whole);
                made.paintAt(painter, t);
            }
            {
                QPainter painter(&banded);
                FrameDiff::inBands(made.rect(), [&](const QRect& band) {
                    painter.setClipRect(band);
                    made.paintAt(painter, t);
                });
            }
            // Anti-aliased edges cut by a band's clip may round a few levels apart; a part left out is far more.
            QPoint where;
            const int largest = largestDifference(whole, banded, where);
            EXPECT_LE(largest, 12) << name << " at " << t << ", at " << where.x() << "," << where.y();
        }
    };

    model->setStep(Step::tryIt);
    model->setPractice(Practice::open);
    model->setPracticeChoice(2);
    compare("the ring open");

    model = session.makeModel();
    model->setStep(Step::permissions);
    compare("no permission granted");

    grantEverything();
    compare("every permission granted");
}

// Once its opening is over, the permissions scene keeps its still parts (heading, beams' glows, nodes) as pictures
// per step of the drift and draws only the marching dashes and the core between them. Every frame the window would
// show, on the running clock and through a permission granted meanwhile, must be the frame drawn directly, and the
// moving parts must still move.
TEST_F(OnboardingGallery, FramesFromKeptStillLayersAreTheFramesDrawnDirectly)
{
    struct Case {
        const char* name;
        bool keyboard;
        bool everything;
    };
    for (const Case& c : {Case{"none granted", false, false}, Case{"keyboard granted", true, false},
                          Case{"every permission granted", false, true}}) {
        SCOPED_TRACE(c.name);
        if (c.everything) {
            grantEverything();
        } else {
            session.trusted = c.keyboard;
            model = session.makeModel();
            model->setStep(Step::permissions);
        }
        SceneWidget& made = show(6.0);
        made.release();
        QImage first;
        QImage last;
        int frames = 0;
        bool granted = false;
        for (;;) {
            // A permission granted on the way: its node and beam animate, then hold still again.
            if (!granted && made.sceneTime() > 6.5) {
                session.trusted = true;
                model->startPolling();
                ASSERT_TRUE(test::waitUntil([&] { return model->accessibility(); }, 10000));
                model->stopPolling();
                made.redrawWhole(); // as the guide's window does on every change of the model
                granted = true;
            }
            made.advance();
            if (made.frameTime() > 8.0)
                break;
            // While they animate, parts that start moving away from what moved before show from the next step
            // of the drift on; the kept layers are used once the node and its beam have settled. Everything
            // granted just before the scene was shown animates from its start.
            if ((c.everything || made.frameTime() > 6.5) && made.frameTime() < 7.4) {
                QTest::qWait(15);
                continue;
            }
            QPoint where;
            const int largest = largestDifference(made.frame(), drawnDirectly(made, made.frameTime()), where);
            // The nodes' picture laid over the moving parts rounds their soft edges a level or two apart.
            EXPECT_LE(largest, 3) << "at " << made.frameTime() << ", at " << where.x() << "," << where.y();
            if (first.isNull())
                first = made.frame();
            else
                last = made.frame();
            ++frames;
            QTest::qWait(15);
        }
        EXPECT_GT(frames, 1);
        // The dashes march (and, with everything granted, the core breathes and turns) from the first to the last.
        if (c.keyboard || c.everything) {
            QPoint where;
            EXPECT_GT(largestDifference(first, last, where), 20);
        }
    }
}

TEST_F(OnboardingGallery, FinaleWithTheLoginSwitch)
{
    model->setStep(Step::finale);
    ReadyScene& ready = static_cast<ReadyScene&>(show(3));
    const QImage on = shot(QStringLiteral("finale"));
    const QPointF mark = drawn(QPointF(0, -96), 3);
    EXPECT_TRUE(bright(at(on, mark.x(), mark.y())));
    const QRectF toggle = ready.switchArea();
    const QPointF track = drawn(QPointF(toggle.right() - 26 + 4, toggle.center().y()), 3);
    const QColor blue = at(on, track.x(), track.y());
    EXPECT_TRUE(blue.blue() > 200 && blue.red() < 80) << blue;

    model->setOpenAtLogin(false);
    scene->repaint();
    ready.holdAt(6);
    const QImage off = shot(QStringLiteral("finale-login-off"));
    const QPointF trackOff = drawn(QPointF(toggle.right() - 4, toggle.center().y()), 6);
    const QColor grey = at(off, trackOff.x(), trackOff.y());
    EXPECT_TRUE(grey.blue() < 150) << grey;
}

} // namespace
} // namespace morphlane
