#pragma once
// What the fuzz targets share: the input as Qt bytes, the GUI application Qt's text system needs, and zip
// packages made from a plain-text list of entries.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace morphlane::fuzz {

/// A copy of the input (the parsers may keep pointers into their bytes while they run).
QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

/// Creates an offscreen QGuiApplication once when there is none: fonts and text documents need one.
void ensureGuiApplication();

/// The zip package an input stands for. An input starting with "PK" is taken as a package as it stands; any
/// other input is a list of entries, each a line "%% NAME" followed by the entry's bytes up to the line break
/// before the next such line, packed uncompressed so that mutations of the XML reach the reader unchanged.
/// Throws std::runtime_error when the entries cannot be packed (two entries of one name, say).
QByteArray packageFrom(const QByteArray& input);

} // namespace morphlane::fuzz
