#pragma once
// Image bytes for the image builder, read as a host reads them during a conversion (defined
// with the conversion in convert.cpp).

#include <cstdint>
#include <span>
#include <vector>

#include "emfilter/emfilter.h"
#include "host_file.h"
#include "module_api.h"
#include "render/image/image.h"

namespace emfrender {

// Image bytes through the module's embedded image stream and from the file itself.
class ModuleSource : public image::Source {
public:
    // Reads through `api` and from `file` (at positions: its own position stays); both
    // outlive the source.
    ModuleSource(const emfhost::ModuleApi& api, emfhost::HostFileBase& file);
    // The open conversion the streams are opened in; streams fail while either is null.
    InputBlock* input = nullptr;
    // The conversion's per-document record.
    FilterProc* proc = nullptr;

    // The stream's bytes, at most `limit` and at most twice the file's size; false when none.
    bool stream(uint32_t base, uint32_t pos, uint64_t limit, std::vector<uint8_t>& out) override;
    // `length` bytes of the file at `at`; false unless they are all there.
    bool file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) override;

private:
    const emfhost::ModuleApi& api_;
    emfhost::HostFileBase& file_;
};

}  // namespace emfrender
