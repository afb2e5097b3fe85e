#pragma once

#include "quick/QuickConvertModel.h"

#include <QKeyEvent>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <string>
#include <vector>

namespace morphlane {

/// Puts a model into a state without running the engine, so that views can be shown in every phase.
struct QuickModelTestAccess {
    static void setPhase(QuickConvertModel& model, QuickConvertModel::Phase phase) { model.setPhase(std::move(phase)); }
    static void setStep(QuickConvertModel& model, int step) { model.setStep(step); }
    static void setChoices(QuickConvertModel& model, std::vector<QuickChoice> choices)
    {
        model.setChoices(std::move(choices));
    }
    static void setLastChoice(QuickConvertModel& model, std::optional<QuickChoice> choice)
    {
        model.setLastChoice(std::move(choice));
    }
};

} // namespace morphlane

namespace morphlane::test {

/// A real image of `width` × `height` pixels, in the format its extension names.
void makeImage(const std::filesystem::path& file, int width, int height);

/// A small valid one-page PDF.
void makePDF(const std::filesystem::path& file);

/// A file whose content does not matter (its kind is known by its name).
void touch(const std::filesystem::path& file);

/// The identifiers of the model's choices, in ring order.
std::vector<std::string> choiceIDs(const QuickConvertModel& model);

/// Waits (running the event loop) until `model`'s phase leaves `working`; false on time-out.
bool waitForRunEnd(const QuickConvertModel& model, int timeoutMs = 60000);

/// A value of the application's settings file, as another program would read it.
QVariant storedSetting(const QString& key);
void storeSetting(const QString& key, const QVariant& value);
/// Removes every remembered choice, so that a test starts without favourites.
void forgetFavorites();
/// The usage count's lifetime total.
int usageLifetime();

/// A key press as the panel receives it.
QKeyEvent keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});

} // namespace morphlane::test
