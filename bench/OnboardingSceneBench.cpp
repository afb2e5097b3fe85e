// Frame time of each step of the onboarding guide: the backdrop and the step's scene drawn together into a
// 720 × 520 picture on the software raster, as the guide window repaints them every display frame. Each scene runs
// for ten seconds of wall clock with its scene time running along (looped over its animated opening), and the
// median and 99th percentile of the frame times are printed as a Markdown table. Run it under
// tests/platform/run-under-x11.sh (or with QT_QPA_PLATFORM=offscreen); see bench/README.md.
#include "CinemaBackdrop.h"
#include "ColdOpenScene.h"
#include "ConnectScene.h"
#include "KeysScene.h"
#include "ProblemScene.h"
#include "ReadyScene.h"
#include "onboarding/OnboardingModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace morphlane;
using Clock = std::chrono::steady_clock;

namespace {

struct Case {
    std::string name;
    OnboardingModel::Step step;
    OnboardingModel::Practice practice = OnboardingModel::Practice::waiting;
    // Scene time loops over [0, loop): the opening's animations and the settled scene both count.
    double loop = 6;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::vector<Case> cases{
        {"hello", OnboardingModel::Step::hello},
        {"problem", OnboardingModel::Step::problem},
        {"try it, keys", OnboardingModel::Step::tryIt},
        {"try it, ring open", OnboardingModel::Step::tryIt, OnboardingModel::Practice::open},
        {"permissions", OnboardingModel::Step::permissions},
        {"finale", OnboardingModel::Step::finale, OnboardingModel::Practice::waiting, 3},
    };
    std::printf("| scene | frames | median (ms) | 99th percentile (ms) |\n|---|---|---|---|\n");
    for (const Case& c : cases) {
        OnboardingModel model;
        model.setStep(c.step);
        model.setPractice(c.practice);
        QWidget frame;
        frame.setFixedSize(720, 520);
        auto* backdrop = new CinemaBackdrop(&model, &frame);
        backdrop->setGeometry(0, 0, 720, 520);
        SceneWidget* scene = nullptr;
        switch (c.step) {
        case OnboardingModel::Step::hello: scene = new ColdOpenScene(model, &frame); break;
        case OnboardingModel::Step::problem: scene = new ProblemScene(&frame); break;
        case OnboardingModel::Step::tryIt: scene = new KeysScene(model, &frame); break;
        case OnboardingModel::Step::permissions: scene = new ConnectScene(model, &frame); break;
        case OnboardingModel::Step::finale: scene = new ReadyScene(model, &frame); break;
        }
        scene->setGeometry(0, 0, 720, 520);
        frame.ensurePolished();
        QImage image(720, 520, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> ms;
        const auto start = Clock::now();
        const double origin = CinemaBackdrop::absoluteSeconds();
        int frameIndex = 0;
        while (true) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (elapsed >= seconds)
                break;
            // On the try-it ring the pointer sweeps round, so the choice changes as it would under a hand.
            if (c.practice == OnboardingModel::Practice::open)
                model.setPracticeChoice((frameIndex / 20) % 4);
            scene->holdAt(std::fmod(elapsed, c.loop));
            backdrop->holdAt(origin + elapsed);
            const auto before = Clock::now();
            frame.render(&image);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            ++frameIndex;
        }
        std::printf("| %s | %zu | %.2f | %.2f |\n", c.name.c_str(), ms.size(), percentile(ms, 0.5),
                    percentile(ms, 0.99));
        std::fflush(stdout);
    }
    return 0;
}
