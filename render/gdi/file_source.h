#pragma once
// Image bytes for the image builder, read from the file being converted (defined with the
// conversion in convert.cpp).

#include <cstdint>
#include <vector>

#include "host_file.h"
#include "render/image/image.h"

namespace emfrender {

// Image bytes from the file being converted.
class FileSource : public image::Source {
public:
    // Reads from `file` at positions (its own position stays); it outlives the source.
    explicit FileSource(emfhost::HostFileBase& file) : file_(file) {}

    // `length` bytes of the file at `at`; false unless they are all there.
    bool file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) override;

private:
    emfhost::HostFileBase& file_;
};

}  // namespace emfrender
