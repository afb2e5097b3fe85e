// Every state of the quick panel's views drawn on a real X server, with and without a compositing manager, kept
// as PNG in the build's gallery folder and checked at a few pixels.
#include "GallerySupport.h"
#include "HintPill.h"
#include "Hub.h"
#include "MessageRow.h"
#include "ProblemPill.h"
#include "QuickTestSupport.h"
#include "RadialButton.h"
#include "RadialMenu.h"
#include "ResultCaption.h"
#include "TestSupport.h"
#include "quick/QuickConvertView.h"
#include "ui/Brand.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Model = QuickConvertModel;
using test::at;
using test::near;
using test::waitUntil;

std::vector<QuickChoice> formats(std::initializer_list<OutputFormat> list)
{
    std::vector<QuickChoice> choices;
    for (OutputFormat f : list)
        choices.push_back(QuickChoice::format(f));
    return choices;
}

// The twelve entries of the main ring of several images.
std::vector<QuickChoice> twelve()
{
    auto choices = formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::tiff,
                            OutputFormat::gif, OutputFormat::webp, OutputFormat::pdf});
    for (QuickChoice c : {QuickChoice::combinedPDF(), QuickChoice::shrink(), QuickChoice::group(ToolGroup::crop),
                          QuickChoice::group(ToolGroup::resize), QuickChoice::group(ToolGroup::rotate)})
        choices.push_back(c);
    return choices;
}

bool isGlass(const QColor& color, bool composited)
{
    // The HUD backdrop under black 30 %: dark, opaque without a compositor, partly translucent with one.
    const bool dark = color.red() < 60 && color.green() < 60 && color.blue() < 60;
    return dark && (composited ? color.alpha() > 150 && color.alpha() < 250 : color.alpha() == 255);
}

bool isBright(const QImage& image, const QRectF& area)
{
    for (int y = static_cast<int>(area.top()); y < area.bottom(); ++y)
        for (int x = static_cast<int>(area.left()); x < area.right(); ++x)
            if (at(image, x, y).lightness() > 170 && at(image, x, y).alpha() > 150)
                return true;
    return false;
}

class QuickGallery : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        test::forgetFavorites();
        if (composited()) {
            compositor = std::make_unique<test::Compositor>();
            ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
        }
        std::vector<fs::path> files;
        for (int i = 0; i < 2; ++i) {
            files.push_back(dir.path() / ("photo" + std::to_string(i) + ".png"));
            test::makeImage(files.back(), 120, 90);
        }
        images = files;
    }

    bool composited() const { return GetParam(); }
    QString suffix() const { return composited() ? QStringLiteral("-composited") : QStringLiteral("-opaque"); }

    // The panel's view as its own translucent window, shown and at rest.
    QuickConvertView& show()
    {
        if (!view) {
            view = std::make_unique<QuickConvertView>(&model, [] {});
            view->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
            view->setAttribute(Qt::WA_TranslucentBackground);
            view->move(100, 100);
            view->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), 20000));
        }
        view->resize(view->sizeHint());
        view->refreshComposition();
        EXPECT_EQ(view->isComposited(), composited());
        rest();
        return *view;
    }

    void rest()
    {
        QCoreApplication::processEvents();
        if (RadialMenu* ring = view->ring()) {
            waitUntil([ring] { return ring->hub()->hasPreviewImage(); }, 5000);
            ring->finishAnimations();
        }
    }

    QImage shot(const QString& name)
    {
        rest();
        return test::snapshot(*view, name + suffix());
    }

    RadialMenu& ring() { return *view->ring(); }

    // The ring shows `choices` for the two test images, `selected` highlighted.
    void choose(std::vector<QuickChoice> choices, int selected)
    {
        model.load(images);
        QuickModelTestAccess::setChoices(model, std::move(choices));
        model.setSelected(selected);
        show();
    }

    // A point on button `index`'s face below its label.
    QPointF face(int index) { return ring().point(index) + QPointF(0, 20); }

    test::TempDir dir;
    std::vector<fs::path> images;
    std::unique_ptr<test::Compositor> compositor;
    Model model;
    std::unique_ptr<QuickConvertView> view;
};

TEST_P(QuickGallery, RingsOfOneToTwelveChoices)
{
    const std::pair<std::vector<QuickChoice>, const char*> rings[] = {
        {formats({OutputFormat::jpeg}), "ring-1"},
        {formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::pdf}), "ring-3"},
        {formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::pdf}), "ring-4"},
        {formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::tiff, OutputFormat::bmp,
                  OutputFormat::gif, OutputFormat::webp, OutputFormat::pdf}),
         "ring-8"},
        {[] {
             auto nine = formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::tiff,
                                  OutputFormat::bmp, OutputFormat::gif, OutputFormat::webp, OutputFormat::pdf});
             nine.push_back(QuickChoice::combinedPDF());
             return nine;
         }(),
         "ring-9"},
        {twelve(), "ring-12"},
    };
    for (const auto& [choices, name] : rings) {
        SCOPED_TRACE(name);
        const int n = static_cast<int>(choices.size());
        choose(choices, n - 1);
        const QImage image = shot(QString::fromLatin1(name));
        const RingGeometry geometry(n);
        EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(static_cast<int>(std::ceil(geometry.size().width())),
                                                                static_cast<int>(std::ceil(geometry.size().height()))));
        // Outside the disc nothing is drawn; inside it the glass.
        EXPECT_EQ(at(image, 2, 2).alpha(), 0);
        const QPointF between = ring().center() + QPointF(0, geometry.radius() + 30);
        EXPECT_TRUE(isGlass(at(image, between.x(), between.y()), composited())) << at(image, between.x(), between.y());
        // The selected button wears its colour; the others are faint.
        for (int i = 0; i < n; ++i) {
            const QColor pixel = at(image, face(i).x(), face(i).y());
            const QColor own = toQColor(choices[static_cast<std::size_t>(i)].color());
            if (i == n - 1)
                EXPECT_TRUE(near(pixel, own, 40)) << i << " " << pixel;
            else
                EXPECT_LT(pixel.lightness(), 70) << i << " " << pixel;
        }
        if (!composited()) {
            EXPECT_TRUE(view->opaqueShape().contains(ring().center().toPoint()));
            EXPECT_FALSE(view->opaqueShape().contains(QPoint(2, 2)));
        }
    }
}

TEST_P(QuickGallery, HoveredButtonIsSelectedGrownAndGlows)
{
    choose(formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::pdf}), 0);
    // The pointer's move as the ring receives it (the window manager may still be placing the window, so the
    // real pointer is not warped there).
    QMouseEvent move(QEvent::MouseMove, ring().point(1), ring().mapToGlobal(ring().point(1)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ring(), &move);
    EXPECT_TRUE(model.hovering());
    EXPECT_EQ(model.selected(), 1);
    const QImage image = shot(QStringLiteral("ring-hovered"));
    const QColor jpeg = toQColor(color(OutputFormat::jpeg));
    // Grown by 1.14: its colour reaches past the plain face's edge (28) to about 31.9 from its centre.
    const QPointF rim = ring().point(1) + QPointF(-30, 0);
    EXPECT_TRUE(near(at(image, rim.x(), rim.y()), jpeg, 60)) << at(image, rim.x(), rim.y());
    // The glow tints the glass just outside the button.
    const QPointF glow = ring().point(1) + QPointF(0, 36);
    const QColor beside = at(image, glow.x(), glow.y());
    EXPECT_GT(beside.red() + beside.green() + beside.blue(), 3 * 30) << beside;
    EXPECT_LT(at(image, face(0).x(), face(0).y()).lightness(), 70);
}

TEST_P(QuickGallery, ConvertingShowsTheArcAndDimsTheOtherButtons)
{
    choose(formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::pdf}), 1);
    QuickModelTestAccess::setLastChoice(model, QuickChoice::format(OutputFormat::jpeg));
    QuickModelTestAccess::setPhase(model, Model::Working{0.5});
    const QImage image = shot(QStringLiteral("converting"));
    const QColor accent = toQColor(color(OutputFormat::jpeg));
    const QPointF c = ring().center();
    // Half the circle from the top, clockwise: the right side has the arc, the left does not.
    EXPECT_TRUE(near(at(image, c.x() + 34, c.y()), accent, 40)) << at(image, c.x() + 34, c.y());
    EXPECT_FALSE(near(at(image, c.x() - 34, c.y()), accent, 40));
    EXPECT_TRUE(ring().buttons()[1]->isConverting());
    EXPECT_TRUE(near(at(image, face(1).x(), face(1).y()), accent, 40));
    // The hint counts the files.
    EXPECT_EQ(ring().hint()->shownText(), QStringLiteral("1 of 2"));
    EXPECT_TRUE(isBright(image, QRectF(c.x() - 20, c.y() + ring().ring().radius() + 56, 40, 16)));

    // Just started: the arc already covers 2 %.
    QuickModelTestAccess::setPhase(model, Model::Working{0});
    const QImage start = shot(QStringLiteral("converting-start"));
    EXPECT_TRUE(near(at(start, c.x() + 2, c.y() - 34), accent, 60)) << at(start, c.x() + 2, c.y() - 34);
    EXPECT_FALSE(near(at(start, c.x() + 34, c.y()), accent, 40));

    // At 60 % the arc runs clockwise from the top to 216°: past the bottom, short of the left side.
    QuickModelTestAccess::setPhase(model, Model::Working{0.6});
    const QImage sixty = shot(QStringLiteral("converting-60"));
    const auto onArc = [c](double degrees) {
        const double a = degrees * M_PI / 180;
        return c + QPointF(34 * std::sin(a), -34 * std::cos(a));
    };
    for (const double degrees : {90.0, 180.0, 200.0}) {
        const QPointF p = onArc(degrees);
        EXPECT_TRUE(near(at(sixty, p.x(), p.y()), accent, 40)) << degrees << "° " << at(sixty, p.x(), p.y());
    }
    for (const double degrees : {235.0, 270.0, 330.0}) {
        const QPointF p = onArc(degrees);
        EXPECT_FALSE(near(at(sixty, p.x(), p.y()), accent, 40)) << degrees << "° " << at(sixty, p.x(), p.y());
    }
}

TEST_P(QuickGallery, HubShowsTheFirstFileAndTheCountOfTwoOrMore)
{
    const fs::path third = dir.path() / "photo2.png";
    test::makeImage(third, 120, 90);
    const std::pair<std::vector<fs::path>, const char*> hubs[] = {
        {{images[0]}, "hub-1"},
        {{images[0], images[1], third}, "hub-3"},
    };
    for (const auto& [files, name] : hubs) {
        SCOPED_TRACE(name);
        model.load(files);
        show();
        const QImage image = shot(QString::fromLatin1(name));
        const QPointF c = ring().center();
        // The first picture at full strength: its grey ramp is dark on the left and lighter on the right.
        EXPECT_GT(at(image, c.x() + 20, c.y()).lightness(), at(image, c.x() - 20, c.y()).lightness() + 20);
        // The count's white capsule in the picture's top right corner (18 high, moved 2 right and 2 up), its
        // number in black in the middle.
        const QPointF capsule(c.x() + 30 + 2 - 9, c.y() - 30 - 2 + 9);
        const QColor left = at(image, capsule.x() - 6, capsule.y());
        if (files.size() == 1) {
            EXPECT_FALSE(near(left, Qt::white, 40)) << left;
        } else {
            EXPECT_TRUE(near(left, Qt::white, 30)) << left;
            int darkest = 255;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    darkest = std::min(darkest, at(image, capsule.x() + dx, capsule.y() + dy).lightness());
            EXPECT_LT(darkest, 100);
        }
    }
}

TEST_P(QuickGallery, DoneFailedAndUndoneHubAndCaption)
{
    choose(formats({OutputFormat::png, OutputFormat::jpeg, OutputFormat::pdf}), 1);
    QuickModelTestAccess::setLastChoice(model, QuickChoice::format(OutputFormat::jpeg));
    const QPointF c = ring().center();
    const QColor accent = toQColor(color(OutputFormat::jpeg));
    const QRectF caption(c.x() - 80, c.y() + 39 + 30 - 16, 160, 32);

    fs::create_directories(dir.path() / "pages");
    QuickModelTestAccess::setPhase(model, Model::Done{{dir.path() / "pages"}});
    QImage image = shot(QStringLiteral("done-check"));
    EXPECT_EQ(ring().hub()->result(), Hub::Result::check);
    EXPECT_TRUE(near(at(image, c.x() - 20, c.y() + 10), accent, 50)) << at(image, c.x() - 20, c.y() + 10);
    EXPECT_TRUE(isBright(image, caption));
    EXPECT_EQ(ring().hint()->shownText(), QStringLiteral("↵ Show    Ctrl+Z Undo"));
    for (const RadialButton* button : ring().buttons())
        EXPECT_EQ(button->opacity(), 0);

    const fs::path result = dir.path() / "photo0.jpg";
    test::makeImage(result, 120, 90);
    QuickModelTestAccess::setPhase(model, Model::Done{{result}});
    waitUntil([this] { return ring().hub()->hasResultImage(); }, 5000);
    image = shot(QStringLiteral("done-thumbnail"));
    EXPECT_EQ(ring().hub()->result(), Hub::Result::thumbnail);
    // The check badge at the picture's bottom right corner.
    EXPECT_TRUE(near(at(image, c.x() + 30 + 4 - 12, c.y() + 30 + 4 - 12 + 7), accent, 60));
    EXPECT_TRUE(isBright(image, caption));

    QuickModelTestAccess::setPhase(model, Model::Failed{"Couldn't read this image"});
    image = shot(QStringLiteral("failed"));
    EXPECT_EQ(ring().hub()->result(), Hub::Result::warning);
    bool orange = false;
    for (int dx = -10; dx <= 10 && !orange; ++dx) {
        const QColor p = at(image, c.x() + dx, c.y() + 4);
        orange = p.red() > 200 && p.green() > 100 && p.green() < 190 && p.blue() < 80;
    }
    EXPECT_TRUE(orange);
    EXPECT_TRUE(isBright(image, caption));

    QuickModelTestAccess::setPhase(model, Model::Undone{});
    image = shot(QStringLiteral("undone"));
    EXPECT_EQ(ring().hub()->result(), Hub::Result::undone);
    EXPECT_TRUE(isBright(image, caption));
}

TEST_P(QuickGallery, DoneWithTheFolderOfAPDFsPages)
{
    // A PDF of two pages rendered to PNG: the result is a folder of pages.
    const fs::path pdf = dir.path() / "report.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("one"));
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("two"));
    }
    model.load({pdf});
    show();
    model.convert(QuickChoice::format(OutputFormat::png));
    ASSERT_TRUE(test::waitForRunEnd(model));
    const auto* done = std::get_if<Model::Done>(&model.phase());
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->results.size(), 1u);
    ASSERT_TRUE(fs::is_directory(done->results[0]));
    const QImage image = shot(QStringLiteral("done-pdf-pages"));
    EXPECT_EQ(ring().hub()->result(), Hub::Result::check);
    EXPECT_EQ(ring().caption()->lines(), (QStringList{QStringLiteral("report pages"), QStringLiteral("Saved")}));
    const QPointF c = ring().center();
    const QColor accent = toQColor(color(OutputFormat::png));
    // The large check mark: the accent's disc around the white tick.
    EXPECT_TRUE(near(at(image, c.x() - 20, c.y() + 10), accent, 50)) << at(image, c.x() - 20, c.y() + 10);
    EXPECT_TRUE(isBright(image, QRectF(c.x() - 6, c.y() - 6, 12, 12)));
    EXPECT_TRUE(isBright(image, QRectF(c.x() - 60, c.y() + 39 + 30 - 16, 120, 32)));
}

TEST_P(QuickGallery, GroupRingDimsThePreviewUnderTheGroupsSymbol)
{
    model.load({images[0]});
    show();
    const QImage main = shot(QStringLiteral("ring-image"));
    model.openGroup(ToolGroup::crop);
    const QImage group = shot(QStringLiteral("ring-group-crop"));
    EXPECT_EQ(ring().buttons().size(), 5u);
    EXPECT_EQ(ring().hint()->shownText(), HintPill::text(model));
    const QPointF c = ring().center();
    // The picture (its light right side) is dimmed under the symbol.
    const QPointF p = c + QPointF(22, 0);
    EXPECT_LT(at(group, p.x(), p.y()).lightness(), at(main, p.x(), p.y()).lightness());
    EXPECT_TRUE(near(at(group, face(0).x(), face(0).y()), toQColor(QuickChoice::group(ToolGroup::crop).color()), 40));
}

TEST_P(QuickGallery, HintLineTexts)
{
    model.load(images);
    show();
    const QPointF hint = ring().center() + QPointF(0, ring().ring().radius() + 64);
    const QRectF line(hint.x() - 40, hint.y() - 7, 80, 14);
    for (int i = 0; i < 3; ++i) {
        model.setSelected(i);
        const QImage image = shot(QStringLiteral("hint-%1").arg(i));
        EXPECT_FALSE(ring().hint()->shownText().isEmpty());
        EXPECT_TRUE(isBright(image, line));
        const QRectF capsule = ring().hint()->capsule();
        EXPECT_EQ(capsule.isEmpty(), false);
        const QColor edge = at(image, capsule.left() + 3, capsule.center().y());
        if (composited())
            EXPECT_LT(edge.alpha(), 255) << edge;
        else
            EXPECT_TRUE(isGlass(edge, false)) << edge;
    }
}

TEST_P(QuickGallery, EveryProblemPill)
{
    using P = Model::Problem;
    const std::pair<P, const char*> problems[] = {
        {P::noSelection, "pill-noSelection"},
        {P::notAllowed, "pill-notAllowed"},
        {P::unsupported, "pill-unsupported"},
        {P::mixed, "pill-mixed"},
        {P::needsAccessibility, "pill-needsAccessibility"},
        {P::ready, "pill-ready"},
    };
    for (const auto& [problem, name] : problems) {
        SCOPED_TRACE(name);
        model.load({}, problem);
        show();
        // The panel makes the pill at least 280 wide.
        view->resize(std::max(280, view->sizeHint().width()), 56);
        const QImage image = shot(QString::fromLatin1(name));
        ASSERT_NE(view->pill(), nullptr);
        EXPECT_EQ(image.deviceIndependentSize().height(), 56);
        EXPECT_EQ(at(image, 1, 1).alpha(), 0);
        EXPECT_TRUE(isGlass(at(image, 30, 8), composited())) << at(image, 30, 8);
        // The sentence is bright text in the middle of the pill.
        EXPECT_TRUE(isBright(image, QRectF(60, 20, 120, 16)));
        const CapsuleButton* button = view->pill()->row()->button();
        const QColor end = at(image, image.deviceIndependentSize().width() - 10 - 6, 28);
        if (button)
            EXPECT_EQ(end, QColor(Qt::white));
        else
            EXPECT_TRUE(isGlass(end, composited())) << end;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, QuickGallery, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Composited") : std::string("Opaque");
});

} // namespace
} // namespace morphlane
