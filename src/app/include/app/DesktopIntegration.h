#pragma once

#include <string>
#include <vector>

/// What the application installs for the desktop: the MIME types of its desktop entry and its icon.
namespace morphlane::DesktopIntegration {

/// The MIME types of every file type the engine reads, sorted: for each extension the engine names (its formats'
/// extensions, its own lists, the media framework's containers), the types the MIME catalogue gives that name
/// that are of the kind the engine takes the name to be.
std::vector<std::string> mimeTypes();

/// The application's icon as an SVG document of `size` × `size` units: the mark's dark rounded tile with its
/// rim, the six brand dots and the white centre dot.
std::string iconSvg(int size = 256);

/// The tray's symbolic icon "morphlane-symbolic" as SVG text: the tray mark (a centre dot ringed by six dots) in
/// the grey that hosts of StatusNotifierItem icons recolour to their own text colour, on a 16 × 16 canvas.
std::string symbolicIconSvg();

} // namespace morphlane::DesktopIntegration
