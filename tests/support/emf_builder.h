#pragma once
// A small writer of EMF files for tests and samples: a valid header, records whose sizes
// are patched when the file is finished, and an EMR_EOF at the end.
//
// Defaults of the header: rclFrame (0, 0, 10000, 10000) in 0.01 mm, szlDevice (1000, 1000),
// szlMillimeters (100, 100), nHandles 16, rclBounds (0, 0, 999, 999). The module then
// converts the frame to (0, 0, 1000, 1000) device pixels, the window and viewport extents
// start at (1000, 1000) and both resolutions are 254.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace emftest {

// Left, top, right, bottom.
struct EmfRect {
    int32_t left, top, right, bottom;
};
// cx, cy.
struct EmfSize {
    int32_t cx, cy;
};

// The header values a test may choose.
struct HeaderOptions {
    EmfRect frame{0, 0, 10000, 10000};
    EmfSize device{1000, 1000};
    EmfSize millimetres{100, 100};
    uint16_t handles = 16;
    EmfRect bounds{0, 0, 999, 999};
};

class EmfBuilder {
public:
    // A file that starts with the default header.
    EmfBuilder();
    // A file that starts with a header of these values.
    explicit EmfBuilder(const HeaderOptions& header);
    // A file with no header: the first bytes are whatever the test writes.
    static EmfBuilder raw();

    // Starts a record of this type; its nSize is patched by bytes() unless forged.
    EmfBuilder& record(uint32_t type);
    // Forges the nSize of the current record (kept as given).
    EmfBuilder& size(uint32_t n);

    // Little-endian values appended to the current record.
    EmfBuilder& u32(uint32_t v);
    EmfBuilder& i32(int32_t v);
    EmfBuilder& u16(uint16_t v);
    EmfBuilder& i16(int16_t v);
    EmfBuilder& u8(uint8_t v);
    // An IEEE single.
    EmfBuilder& f32(float v);
    EmfBuilder& rect(int32_t l, int32_t t, int32_t r, int32_t b);
    EmfBuilder& pt16(int16_t x, int16_t y);
    EmfBuilder& pt32(int32_t x, int32_t y);
    EmfBuilder& bytes(const std::vector<uint8_t>& b);
    EmfBuilder& zeros(size_t n);
    // UTF-16LE code units, no terminator.
    EmfBuilder& utf16(std::u16string_view s);
    // Zero bytes up to the next multiple of 4 of the file offset.
    EmfBuilder& align4();

    // Offset of the current record's first byte in the file.
    size_t record_start() const;
    // Offset of the next byte to be written.
    size_t offset() const { return data_.size(); }
    // Leaves out the final EMR_EOF.
    EmfBuilder& no_eof();
    // Overwrites 4 bytes at a file offset when the file is finished (after every patch).
    EmfBuilder& patch_u32(size_t at, uint32_t v);

    // The finished file: record sizes, nBytes and nRecords patched, EMR_EOF appended.
    std::vector<uint8_t> bytes() const;

    // Size of the header record written by the constructors.
    static constexpr size_t kHeaderSize = 108;
    // Offsets of header fields.
    static constexpr size_t kSignatureOffset = 40;
    static constexpr size_t kHandlesOffset = 56;

private:
    struct Rec {
        size_t start;
        bool forged;
        uint32_t forged_size;
    };
    struct Patch {
        size_t at;
        uint32_t value;
    };
    EmfBuilder(bool with_header, const HeaderOptions& header);
    std::vector<uint8_t> data_;
    std::vector<Rec> records_;
    std::vector<Patch> patches_;
    bool header_ = true;
    bool eof_ = true;
};

}  // namespace emftest
