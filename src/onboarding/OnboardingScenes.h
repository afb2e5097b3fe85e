#pragma once

// The guide's animated layers, made by the view: the backdrop behind every step and one scene per step.

#include "onboarding/OnboardingModel.h"

#include <memory>

class QWidget;

namespace morphlane {

/// The scene of `step`, a widget the view sizes to the whole window (720 × 520) and keeps above the backdrop.
/// A new scene is made at every step change, so its clock starts at 0 when it comes on screen. The view repaints
/// the window once per display frame while the window is visible, so a scene draws itself in `paintEvent` for the
/// time that has passed since it came on screen and needs no timer of its own. `model` outlives the scene.
std::unique_ptr<QWidget> makeScene(OnboardingModel::Step step, OnboardingModel& model);

/// The backdrop under every step: it follows `model`'s step and granted count by itself and persists across step
/// changes. Repainted with the window like the scenes.
std::unique_ptr<QWidget> makeBackdrop(OnboardingModel& model);

} // namespace morphlane
