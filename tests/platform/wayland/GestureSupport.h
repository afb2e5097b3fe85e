#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>

#include <cstddef>
#include <filesystem>

namespace morphlane::test {

/// The box around the pixels in which `now` differs from `before`; empty when none does.
QRect changedBox(const QImage& before, const QImage& now);

/// How many entries `folder` holds.
std::size_t filesIn(const std::filesystem::path& folder);

/// A small picture, "photo.png" in `folder` (made when missing); its path.
std::filesystem::path writePhoto(const std::filesystem::path& folder);

/// Starts the real program as a user who has done the guide (start-up shows only the short ready message), with
/// results not shown in the file manager, and waits until its single-instance socket stands.
void startMorphlane(QProcess& morphlane);

/// Ends the program started by `startMorphlane`.
void endMorphlane(QProcess& morphlane);

} // namespace morphlane::test
