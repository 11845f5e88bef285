/*
 * Assembles metafiles in memory for the tests, well formed or deliberately wrong. Chained calls
 * append little-endian fields to one buffer, and each record runs from its start to the start of
 * the next. Record sizes and header totals are written as zero at first and filled in by the const
 * bytes(), which works on a copy, so a builder can be extended and assembled again.
 */
#include "emf_builder.h"

#include <bit>

namespace emftest {
namespace {

constexpr uint32_t kHeaderType = 1;
constexpr uint32_t kEofType = 14;
constexpr uint32_t kSignature = 0x464D4520;

// Checks no bounds, so the caller must make sure that four bytes exist at the offset.
void put_u32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

EmfBuilder::EmfBuilder() : EmfBuilder(true, HeaderOptions{}) {}
EmfBuilder::EmfBuilder(const HeaderOptions& header) : EmfBuilder(true, header) {}
// Leaves out the header only; the end record is still added unless no_eof() is called.
EmfBuilder EmfBuilder::raw() { return EmfBuilder(false, HeaderOptions{}); }

EmfBuilder::EmfBuilder(bool with_header, const HeaderOptions& h) : header_(with_header) {
    if (!with_header) return;
    record(kHeaderType);
    rect(h.bounds.left, h.bounds.top, h.bounds.right, h.bounds.bottom);
    rect(h.frame.left, h.frame.top, h.frame.right, h.frame.bottom);
    u32(kSignature);
    u32(0x10000);  // nVersion
    u32(0);        // nBytes, patched
    u32(0);        // nRecords, patched
    u16(h.handles);
    u16(0);  // sReserved
    u32(0);  // nDescription
    u32(0);  // offDescription
    u32(0);  // nPalEntries
    i32(h.device.cx);
    i32(h.device.cy);
    i32(h.millimetres.cx);
    i32(h.millimetres.cy);
    u32(0);  // cbPixelFormat
    u32(0);  // offPixelFormat
    u32(0);  // bOpenGL
    i32(0);  // szlMicrometers
    i32(0);
}

EmfBuilder& EmfBuilder::record(uint32_t type) {
    records_.push_back({data_.size(), false, 0});
    u32(type);
    u32(0);
    return *this;
}

EmfBuilder& EmfBuilder::size(uint32_t n) {
    // Keeps the start and marks the size as forged, so bytes() writes n whatever the record's real
    // length. Without a record the call does nothing.
    if (!records_.empty()) records_.back() = {records_.back().start, true, n};
    return *this;
}

EmfBuilder& EmfBuilder::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
EmfBuilder& EmfBuilder::i32(int32_t v) { return u32(uint32_t(v)); }
EmfBuilder& EmfBuilder::u16(uint16_t v) {
    data_.push_back(uint8_t(v));
    data_.push_back(uint8_t(v >> 8));
    return *this;
}
EmfBuilder& EmfBuilder::i16(int16_t v) { return u16(uint16_t(v)); }
EmfBuilder& EmfBuilder::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}
EmfBuilder& EmfBuilder::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
EmfBuilder& EmfBuilder::rect(int32_t l, int32_t t, int32_t r, int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
EmfBuilder& EmfBuilder::pt16(int16_t x, int16_t y) { return i16(x).i16(y); }
EmfBuilder& EmfBuilder::pt32(int32_t x, int32_t y) { return i32(x).i32(y); }
EmfBuilder& EmfBuilder::bytes(const std::vector<uint8_t>& b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}
EmfBuilder& EmfBuilder::zeros(size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
}
EmfBuilder& EmfBuilder::utf16(std::u16string_view s) {
    for (char16_t c : s) u16(uint16_t(c));
    return *this;
}
// Pads to a multiple of four from the start of the buffer, not of the record.
EmfBuilder& EmfBuilder::align4() {
    while (data_.size() % 4 != 0) data_.push_back(0);
    return *this;
}

size_t EmfBuilder::record_start() const { return records_.empty() ? 0 : records_.back().start; }

EmfBuilder& EmfBuilder::no_eof() {
    eof_ = false;
    return *this;
}

EmfBuilder& EmfBuilder::patch_u32(size_t at, uint32_t v) {
    patches_.push_back({at, v});
    return *this;
}

std::vector<uint8_t> EmfBuilder::bytes() const {
    std::vector<uint8_t> out = data_;
    for (size_t i = 0; i < records_.size(); ++i) {
        const Rec& r = records_[i];
        size_t end = i + 1 < records_.size() ? records_[i + 1].start : out.size();
        if (r.start + 8 > out.size()) continue;
        put_u32(out, r.start + 4, r.forged ? r.forged_size : uint32_t(end - r.start));
    }
    if (eof_) {
        size_t at = out.size();
        out.resize(at + 20);
        put_u32(out, at, kEofType);
        put_u32(out, at + 4, 20);
        put_u32(out, at + 8, 0);   // nPalEntries
        put_u32(out, at + 12, 16); // offPalEntries
        put_u32(out, at + 16, 20); // nSizeLast
    }
    // A header, one save and the end record give 108 + 8 + 20 = 136 bytes and 3 records. The
    // header is counted in records_, but the end record is not and needs the extra one.
    if (header_ && out.size() >= kHeaderSize) {
        put_u32(out, 48, uint32_t(out.size()));
        put_u32(out, 52, uint32_t(records_.size() + (eof_ ? 1 : 0)));
    }
    // Patches come last so that they can override computed sizes and totals. One that does not fit
    // is skipped, and a later one wins at the same offset.
    for (const Patch& p : patches_)
        if (p.at + 4 <= out.size()) put_u32(out, p.at, p.value);
    return out;
}

}  // namespace emftest
