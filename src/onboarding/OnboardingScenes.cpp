#include "OnboardingScenes.h"

#include "ColdOpenScene.h"
#include "ConnectScene.h"
#include "KeysScene.h"
#include "ProblemScene.h"
#include "ReadyScene.h"

#include <QWidget>

namespace morphlane {

std::unique_ptr<QWidget> makeScene(OnboardingModel::Step step, OnboardingModel& model)
{
    switch (step) {
    case OnboardingModel::Step::hello: return std::make_unique<ColdOpenScene>(model);
    case OnboardingModel::Step::problem: return std::make_unique<ProblemScene>();
    case OnboardingModel::Step::tryIt: return std::make_unique<KeysScene>(model);
    case OnboardingModel::Step::permissions: return std::make_unique<ConnectScene>(model);
    case OnboardingModel::Step::finale: return std::make_unique<ReadyScene>(model);
    }
    return std::make_unique<ColdOpenScene>(model);
}

} // namespace morphlane
