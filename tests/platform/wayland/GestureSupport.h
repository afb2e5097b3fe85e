#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace morphlane::test {

/// The box around the pixels in which `now` differs from `before`; empty when none does.
QRect changedBox(const QImage& before, const QImage& now);

/// Whether every edge of `a` lies within `tolerance` pixels of the same edge of `b`.
bool near(QRect a, QRect b, int tolerance);
/// "x,y wxh", for messages.
std::string text(QRect r);
/// The top left corner of a ring of `ring` for the pointer at `p` on a screen of `screen`: centred on the pointer,
/// then kept 4 inside the screen.
QPoint ringCorner(QPoint p, QSize ring, QSize screen);

/// Checks that the ring whose box on the screen is `open` stands centred on the pointer at `at`: `before` and
/// `shown` are the screen without it and with it.
void expectRingAtPointer(QRect open, QPoint at, const QImage& before, const QImage& shown);
/// Checks that `box`, the ring opened for the pointer at `at`, is the ring `open` opened for the pointer at `free`
/// moved as the placement moves it: centred on the pointer, then kept 4 inside a screen of `screen`.
void expectRingMoved(QRect box, QPoint at, QRect open, QPoint free, QSize ring, QSize screen);

/// Where the pointer stands for a pill test, and whether there is room for the pill above it.
struct PillCase {
    QPoint pointer;
    bool above;
};
/// In the open, and near the top of a 1280x800 screen.
inline constexpr PillCase pillCases[] = {{QPoint(900, 460), true}, {QPoint(900, 40), false}};
/// Checks that `pill` (the box of what the pill changed on the screen) stands 24 above the pointer, or 24 below it,
/// centred on it and no taller than a pill.
void expectPillPlaced(QRect pill, const PillCase& c);

/// One picture of an Xcursor file: its premultiplied ARGB pixels, and its hot spot within them.
struct CursorPicture {
    QImage image;
    QPoint hotSpot;
};
/// The picture of nominal size `size` in Adwaita's arrow (its cursor file `left_ptr`); a null image when the file
/// has no picture of that size.
CursorPicture themeArrow(int size);
/// The box of the pixels of `picture` that are not wholly transparent, with the hot spot at 0,0.
QRect visibleBox(const CursorPicture& picture);

/// Presses Ctrl+A in the file manager in front (through `controlKey`, the session's way of typing it) until the
/// selection read from it is `file` alone: the file manager lists a folder asynchronously.
void selectOnly(const std::filesystem::path& file, const std::function<void(std::uint32_t evdevKey)>& controlKey);

/// Waits until two pictures that `take` gives a moment apart are alike (animations at rest); the last one.
QImage atRest(const std::function<QImage()>& take);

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
