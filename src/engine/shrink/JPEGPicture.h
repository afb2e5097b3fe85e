#pragma once
// A PDF's 8-bit pictures re-encoded as JPEG with libjpeg alone (the library qpdf itself uses), row by row: a
// stored JPEG is decoded at a reduced scale, the rows are scaled down as they come and handed to the encoder,
// which writes them in one pass, so no whole decoded, scaled or transformed picture is ever held. Every function may
// run on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace morphlane::jpeg {

/// A new JPEG and its pixel size.
struct Encoded {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

/// The pixel size of a `width` × `height` picture whose longest side is scaled to `side` (rounded, at least 1).
std::pair<int, int> fitted(int width, int height, double side);

/// The JPEG in `data` (which must be a `width` × `height` picture of `bands` bands: 3 RGB, 1 grey) encoded again
/// at `quality` (1–100), as a baseline JPEG with the standard Huffman tables, its longest side scaled down to
/// `maxSide` when it is longer. It is decoded at the fewest eighths of its size (libjpeg scales while it decodes)
/// that still cover `maxSide`, so what is left to scale is less than an eighth. Nothing when the JPEG is not that
/// picture or cannot be decoded, or libjpeg fails.
std::optional<Encoded> reencode(const std::uint8_t* data, std::size_t size, int width, int height, int bands,
                                std::optional<double> maxSide, int quality);

/// The same for decoded samples: rows of `width` × `bands` bytes one after another.
std::optional<Encoded> encodeSamples(const std::uint8_t* samples, int width, int height, int bands,
                                     std::optional<double> maxSide, int quality);

} // namespace morphlane::jpeg
