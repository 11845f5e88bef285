#pragma once
// PNG files made from rows already laid out as PNG stores them: each row its filter-type byte
// and then its filtered pixels. The picture writer and the SVG's embedded images both end here
// (in the native image codec, codec.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

namespace emfrender::image {

// Compresses `rows` (`height` rows of 1 + `width` * (3 or 4) bytes: RGB, or RGBA with
// `alpha`) with deflate at `level` (1 fastest to 12 smallest) into a whole PNG file in `out`.
// False, with the reason in `error` and `out` untouched, when the encoder fails.
bool png_from_rows(uint32_t width, uint32_t height, bool alpha, const uint8_t* rows, size_t size, int level,
                   std::string& out, std::string& error);

}  // namespace emfrender::image
