#pragma once

// The guide's scenes, made by the view: one per step.

#include "onboarding/OnboardingModel.h"

#include <memory>

class QWidget;

namespace morphlane {

/// The scene of `step`, a widget the view sizes to the whole window (720 × 520) and keeps above the backdrop.
/// A new scene is made at every step change, so its clock starts at 0 when it comes on screen. The view moves it
/// on once per display frame while the window is visible (`SceneWidget::advance`), so a scene draws itself for the
/// time that has passed since it came on screen and needs no timer of its own. `model` outlives the scene.
std::unique_ptr<QWidget> makeScene(OnboardingModel::Step step, OnboardingModel& model);

} // namespace morphlane
