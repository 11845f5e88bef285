// The embedded image stream: byte mapping, trimming, reads and seeks with their bounds, the
// object's layout, streams over fields that point outside the file, and failures.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::counting_dib;
using imagetest::Dib;

// Source and destination extents start out equal. Callers then change single fields of the
// returned value, such as the gap, the scan count or a forged size, before handing it to
// add_bitmap.
Blt plain(int32_t cx, int32_t cy) {
    Blt v;
    v.cx = cx, v.cy = cy, v.cx_src = cx, v.cy_src = cy;
    return v;
}

// One converted document kept open, with the positions of each image it announced.
class Document {
public:
    // Opens the document and its section, then reads until a status other than 0, a read left
    // through the error exit, or a stop answered at the end of the file. The host session stays
    // alive afterwards, so streams can be opened long after the images were announced.
    explicit Document(std::vector<uint8_t> bytes, emfhost::RunOptions opts = {})
        : file(std::move(bytes)), session(emftest::module(), file, opts) {
        EXPECT_EQ(session.open(), std::optional<uint16_t>(0));
        EXPECT_EQ(session.section(), std::optional<uint16_t>(0));
        // The cap of 100 reads keeps a conversion that never ends from hanging the test.
        for (int i = 0; i < 100; ++i) {
            std::optional<uint16_t> st = session.read();
            if (!st || *st != 0 || session.recorder.eof_answered_stop) break;
        }
        // A tagged call whose first argument is 193 announces an image. Its arguments 2 and 3 are
        // the two values that DoSpecial wants back to find the same bitmap again.
        for (const emfhost::Call& c : session.recorder.calls)
            if (c.routine == EMF_RTN_TAGGED && c.args.at(0) == 193) images.push_back({c.args[2], c.args[3]});
    }

    // Opens a stream over image i; nullptr when VwDoSpecial refused.
    void* open(size_t i = 0, uint16_t* status = nullptr) {
        void* s = nullptr;
        // The image's base goes in ahead of the result pointer and its pos behind it; at() throws
        // when the document announced fewer images than the test expects.
        uint16_t st = session.api.DoSpecial(session.input, images.at(i).base, &s, images.at(i).pos, 0, 0,
                                            session.proc);
        // The raw status is passed on for refusals too, so a test can tell why it got nullptr.
        if (status) *status = st;
        return st == 0 ? s : nullptr;
    }
    const emfhost::ModuleApi& api() const { return session.api; }

    // base is the file offset at which the bitmap's record starts, and pos is the file position
    // from which DoSpecial reads the fields that describe the bitmap.
    struct Image {
        uint32_t base, pos;
    };
    // Must stay declared ahead of session: the session is constructed over this file and, as
    // members are destroyed in reverse order, is gone before the file is.
    emfhost::MemoryFile file;
    emfhost::HostSession session;
    std::vector<Image> images;
};

// Reads up to n bytes at the stream's position into a buffer of room bytes (n when not given)
// followed by 16 guard bytes.
std::vector<uint8_t> read(const emfhost::ModuleApi& api, void* s, int32_t n, size_t room = SIZE_MAX) {
    // A negative count is taken as 0 here, since converting it straight to size_t would ask for a
    // huge buffer.
    size_t wanted = size_t(n > 0 ? n : 0);
    // A room below n allows a request such as INT_MAX with a small buffer; the stream then has to
    // stop at its own end, and any overrun shows in the bytes filled with 0x88.
    std::vector<uint8_t> buf((room < wanted ? room : wanted) + 16, 0x88);
    // The start value is larger than any positive int32_t, so a read that never stores its count
    // fails the bound check below.
    uint32_t got = 0xDEADBEEF;
    EXPECT_EQ(api.SpecialRead(s, buf.data(), n, &got), 0);
    EXPECT_LE(got, uint32_t(n > 0 ? n : 0));
    // Nothing is written beyond what was delivered.
    for (size_t i = got; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0x88) << "byte " << i;
    // Cut to the delivered length, so that callers compare length and content in one step and see
    // the end of the stream as an empty vector.
    buf.resize(got);
    return buf;
}

uint32_t tell(const emfhost::ModuleApi& api, void* s) {
    // A tell that stores nothing returns this start value, which matches no position the tests
    // expect.
    uint32_t pos = 0xDEADBEEF;
    EXPECT_EQ(api.SpecialTell(s, &pos), 0);
    return pos;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The stream is the BITMAPINFO followed by the bits, wherever the bits lie in the record.
TEST(ImageStream, MapsBitmapInfoThenBits) {
    // One record type with its bitmap; gap is the distance put between the BITMAPINFO and the
    // bits, which must not show up in the stream.
    struct Case {
        const char* name;
        uint32_t type;
        Dib dib;
        uint32_t gap;
    };
    const Case cases[] = {
        {"8bit_1064_colour_bytes_bits_after_gap", EMR_STRETCHDIBITS, counting_dib(100, 100, 8, 0, 7), 24},
        {"8bit_bits_following", EMR_BITBLT, counting_dib(100, 100, 8, 0, 7), 0},
        {"4bit_16_colours_plgblt", EMR_PLGBLT, counting_dib(9, 5, 4), 8},
        {"24bit_setdibitstodevice_gap", EMR_SETDIBITSTODEVICE, counting_dib(7, 3, 24), 36},
        {"16bit_maskblt", EMR_MASKBLT, counting_dib(5, 5, 16), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        Blt v = plain(c.dib.width, c.dib.height);
        v.gap = c.gap;
        // EMR_SETDIBITSTODEVICE carries a scan count of its own; giving it the full height makes
        // the record cover all the rows.
        v.scans = uint32_t(c.dib.height);
        add_bitmap(b, c.type, v, &c.dib);
        Document doc(b.bytes());
        ASSERT_EQ(doc.images.size(), 1u);
        void* s = doc.open();
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> info = c.dib.info();
        std::vector<uint8_t> want = concat(info, c.dib.bits);
        // Asks for 50 bytes more than the stream holds, so the comparison also proves that the
        // read ends with the last byte of the bits.
        EXPECT_EQ(read(doc.api(), s, int32_t(want.size()) + 50), want);
        EXPECT_EQ(tell(doc.api(), s), want.size());
        // Byte cbBmiSrc of the stream is the first byte of the bits.
        ASSERT_EQ(doc.api().SpecialSeek(s, 0, int32_t(info.size())), 0);
        EXPECT_EQ(read(doc.api(), s, 1), std::vector<uint8_t>{c.dib.bits[0]});
        EXPECT_EQ(doc.api().SpecialClose(s), 0);
    }
}

TEST(ImageStream, EightBitTotalSize) {
    Dib dib = counting_dib(100, 100, 8);
    // A 40-byte header and 256 colours of 4 bytes make 1064; 100 rows of 100 bytes need no padding
    // and make 10000.
    ASSERT_EQ(dib.info().size(), 1064u);
    ASSERT_EQ(dib.bits.size(), 10000u);
    EmfBuilder b;
    Blt v = plain(100, 100);
    v.gap = 100;
    add_bitmap(b, EMR_STRETCHDIBITS, v, &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(doc.api().SpecialSeek(s, 2, 0), 0);
    // 1064 + 10000 = 11064: the 100 bytes of gap in the record are not counted.
    EXPECT_EQ(tell(doc.api(), s), 11064u);
    doc.api().SpecialClose(s);
}

// 24 bits and more with no colour count: the stream carries the header alone.
TEST(ImageStream, DeepImagesWithoutColourCountKeepOnlyTheHeader) {
    // first_part is the number of bytes expected ahead of the bits.
    struct Case {
        uint16_t depth;
        uint32_t colours_used;
        uint32_t first_part;
    };
    // Each bitmap has 12 bytes after its 40-byte header. They are dropped, leaving 40, just where
    // the depth is 24 or 32 and the colour count is 0. With {24, 2} all 52 bytes stay although two
    // colours fill only 8 of the 12, so the colour count decides whether the extra bytes are kept,
    // not how many.
    const Case cases[] = {{24, 0, 40}, {24, 2, 52}, {32, 0, 40}, {16, 0, 52}, {8, 3, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.colours_used << " colours");
        Dib dib = counting_dib(4, 2, c.depth);
        dib.colours_used = c.colours_used;
        dib.extra.assign(12, 0xC0);
        EmfBuilder b;
        Blt v = plain(4, 2);
        v.gap = 4;
        add_bitmap(b, EMR_STRETCHDIBITS, v, &dib);
        Document doc(b.bytes());
        void* s = doc.open();
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> info = dib.info();
        // Shortens 52 bytes to 40 in the cases that lose the extra bytes and changes nothing in
        // the others.
        info.resize(c.first_part);
        EXPECT_EQ(read(doc.api(), s, 1000), concat(info, dib.bits));
        doc.api().SpecialClose(s);
    }
}

TEST(ImageStream, ReadAcrossBothParts) {
    Dib dib = counting_dib(40, 10, 24);
    EmfBuilder b;
    Blt v = plain(40, 10);
    v.gap = 12;
    add_bitmap(b, EMR_STRETCHBLT, v, &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> info = dib.info();
    // From position 20 a read of 100 bytes takes the last 20 of the header and the first 80 of the
    // bits, which leaves the position at 120. The 12 bytes of gap between them in the file must be
    // skipped within that one call.
    ASSERT_EQ(doc.api().SpecialSeek(s, 0, 20), 0);
    std::vector<uint8_t> want(info.begin() + 20, info.end());
    want.insert(want.end(), dib.bits.begin(), dib.bits.begin() + 80);
    EXPECT_EQ(read(doc.api(), s, 100), want);
    EXPECT_EQ(tell(doc.api(), s), 120u);
    // Reads go on where the last one stopped, in pieces of any size.
    std::vector<uint8_t> rest;
    // The bits are 10 rows of 120 bytes, so 1120 remain: 160 pieces of 7, then an empty read that
    // ends the loop. The limit of 2000 only stops a stream that never runs dry.
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> piece = read(doc.api(), s, 7);
        if (piece.empty()) break;
        rest.insert(rest.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(rest, std::vector<uint8_t>(dib.bits.begin() + 80, dib.bits.end()));
    doc.api().SpecialClose(s);
}

TEST(ImageStream, ReadsNeverDeliverMoreThanAskedOrPastTheEnd) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHDIBITS, plain(4, 4), &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    // Four rows of 12 bytes after a 40-byte header: 88 bytes in all.
    const uint32_t total = 40 + uint32_t(dib.bits.size());
    // Zero and negative counts succeed, deliver nothing and leave the position at 0.
    EXPECT_TRUE(read(doc.api(), s, 0).empty());
    EXPECT_TRUE(read(doc.api(), s, -1).empty());
    EXPECT_TRUE(read(doc.api(), s, INT_MIN).empty());
    EXPECT_EQ(tell(doc.api(), s), 0u);
    // Moves the position off 0, so that adding INT_MAX to it in the next read goes beyond the
    // 32-bit signed range; 85 bytes are left by then.
    EXPECT_EQ(read(doc.api(), s, 3).size(), 3u);
    // A wanted count whose sum with the position wraps is held to what is left.
    EXPECT_EQ(read(doc.api(), s, INT_MAX, total - 3).size(), total - 3);
    EXPECT_TRUE(read(doc.api(), s, 10).empty());
    EXPECT_EQ(tell(doc.api(), s), total);
    // A null buffer or a null count is not written through.
    ASSERT_EQ(doc.api().SpecialSeek(s, 0, 0), 0);
    // Starts at 99 to show that the count is set to 0, not left alone, when there is no buffer.
    uint32_t got = 99;
    EXPECT_EQ(doc.api().SpecialRead(s, nullptr, 10, &got), 0);
    EXPECT_EQ(got, 0u);
    std::vector<uint8_t> buf(10, 0x88);
    // Without a count the read still delivers its bytes and advances. The position of 10
    // afterwards also shows that the read with the null buffer had not moved it.
    EXPECT_EQ(doc.api().SpecialRead(s, buf.data(), 10, nullptr), 0);
    EXPECT_EQ(tell(doc.api(), s), 10u);
    doc.api().SpecialClose(s);
}

TEST(ImageStream, SeekModesAndBounds) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHDIBITS, plain(4, 4), &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    const int32_t t = 40 + int32_t(dib.bits.size());
    // The steps share one stream and run in order, so each relative seek starts from the position
    // of the step before it.
    struct Step {
        uint16_t mode;
        int32_t offset;
        int32_t result;
        uint32_t position;  // after the seek
    };
    // Mode 0 counts from the start, 1 from the current position and 2 from the end, and any target
    // from 0 to t inclusive is accepted. With t = 88, {1, t - 5} goes from 5 to 88, and {1, 1} is
    // then refused with -8 and stays at 88. The INT_MAX and INT_MIN offsets must be refused
    // without the sum wrapping into range. Modes 7 and 3 return 0 and move nothing: 84 + 3 would
    // have been a valid target, yet the position stays 84.
    const Step steps[] = {
        {0, 10, 0, 10},        {0, t, 0, uint32_t(t)}, {0, t + 1, -8, uint32_t(t)}, {0, -1, -8, uint32_t(t)},
        {0, 0, 0, 0},          {1, 5, 0, 5},           {1, t - 5, 0, uint32_t(t)},  {1, 1, -8, uint32_t(t)},
        {1, -t, 0, 0},         {1, -1, -8, 0},         {1, INT_MAX, -8, 0},         {1, 0, 0, 0},
        {2, 0, 0, uint32_t(t)}, {2, 1, -8, uint32_t(t)}, {2, -t, 0, 0},             {2, -t - 1, -8, 0},
        {2, -4, 0, uint32_t(t - 4)}, {2, INT_MIN, -8, uint32_t(t - 4)}, {7, 3, 0, uint32_t(t - 4)},
        {3, -100, 0, uint32_t(t - 4)},
    };
    for (const Step& st : steps) {
        EXPECT_EQ(doc.api().SpecialSeek(s, st.mode, st.offset), st.result) << st.mode << " " << st.offset;
        EXPECT_EQ(tell(doc.api(), s), st.position) << st.mode << " " << st.offset;
    }
    // The end is a valid position to seek to, but nothing can be read there.
    ASSERT_EQ(doc.api().SpecialSeek(s, 2, 0), 0);
    EXPECT_TRUE(read(doc.api(), s, 10).empty());
    doc.api().SpecialClose(s);
}

TEST(ImageStream, GetInfoAlwaysRefuses) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_BITBLT, plain(4, 4), &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    // A recognisable value, so that a refusal that still wrote an answer would be noticed.
    uint32_t out = 0x88888888;
    for (uint32_t what : {0u, 1u, 24u, 0xFFFFFFFFu}) EXPECT_EQ(doc.api().SpecialGetInfo(s, what, &out), -7);
    // The refusal needs neither a stream nor a place for the answer.
    EXPECT_EQ(doc.api().SpecialGetInfo(nullptr, 0, nullptr), -7);
    EXPECT_EQ(out, 0x88888888u);
    doc.api().SpecialClose(s);
}

// Read, seek and tell through the stream's own inline operations, as through a HostFile.
TEST(ImageStream, LaidOutAsAHostFile) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_BITBLT, plain(4, 4), &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    // The pointer handed out by DoSpecial is used as a HostFile directly, so the table of
    // operations has to lie exactly where a HostFile keeps its own.
    auto* f = static_cast<HostFile*>(s);
    EXPECT_EQ(f->ops[0], reinterpret_cast<VwProc>(doc.api().SpecialClose));
    EXPECT_EQ(f->ops[1], reinterpret_cast<VwProc>(doc.api().SpecialRead));
    EXPECT_EQ(f->ops[2], nullptr);
    EXPECT_EQ(f->ops[3], reinterpret_cast<VwProc>(doc.api().SpecialSeek));
    EXPECT_EQ(f->ops[4], reinterpret_cast<VwProc>(doc.api().SpecialTell));
    EXPECT_EQ(f->ops[5], reinterpret_cast<VwProc>(doc.api().SpecialGetInfo));
    // This entry is the same one that the document's own file carries; slots 2, 7 and 8 stay
    // empty.
    EXPECT_EQ(f->ops[6], doc.file.file()->ops[6]);
    EXPECT_EQ(f->ops[7], nullptr);
    EXPECT_EQ(f->ops[8], nullptr);

    // Called through the inline entries with the operations' own types, as a host does.
    uint8_t buf[8];
    uint32_t got = 0;
    // The slots hold the generic VwProc type, and calling through it would be undefined, so each
    // one is cast back to its real type first. Seeking to 2 and reading 4 bytes must give header
    // bytes 2 to 5 and leave the position at 6.
    EXPECT_EQ(reinterpret_cast<decltype(&EmfSpecialSeek)>(f->ops[3])(f, 0, 2), 0);
    EXPECT_EQ(reinterpret_cast<decltype(&EmfSpecialRead)>(f->ops[1])(f, buf, 4, &got), 0);
    EXPECT_EQ(got, 4u);
    std::vector<uint8_t> info = dib.info();
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(info.begin() + 2, info.begin() + 6));
    uint32_t pos = 0;
    EXPECT_EQ(reinterpret_cast<decltype(&EmfSpecialTell)>(f->ops[4])(f, &pos), 0);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(reinterpret_cast<decltype(&EmfSpecialGetInfo)>(f->ops[5])(f, 24, nullptr), -7);
    // Closing through slot 0 ends the stream; f must not be used after this.
    EXPECT_EQ(reinterpret_cast<decltype(&EmfSpecialClose)>(f->ops[0])(f), 0);
}

TEST(ImageStream, SeveralStreamsKeepTheirOwnPositions) {
    Dib first = counting_dib(4, 4, 24, 0, 1);
    Dib second = counting_dib(6, 2, 8, 0, 100);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHDIBITS, plain(4, 4), &first);
    add_bitmap(b, EMR_BITBLT, plain(6, 2), &second);
    Document doc(b.bytes());
    ASSERT_EQ(doc.images.size(), 2u);
    void* a = doc.open(0);
    // A second stream over the same image as a, to show that the position belongs to the stream
    // and not to the image.
    void* a2 = doc.open(0);
    void* c = doc.open(1);
    ASSERT_TRUE(a && a2 && c);
    std::vector<uint8_t> want_a = concat(first.info(), first.bits);
    std::vector<uint8_t> want_c = concat(second.info(), second.bits);
    std::vector<uint8_t> got_a, got_a2, got_c;
    // The slowest stream is c: 1064 + 16 = 1080 bytes in pieces of 11 take 99 rounds. The
    // remaining rounds read at the end and add nothing.
    for (int i = 0; i < 200; ++i) {
        // The streams take turns on one input file, so each read has to start from its own
        // stream's position, not from where the previous stream left the file.
        std::vector<uint8_t> pa = read(doc.api(), a, 5), pc = read(doc.api(), c, 11), pa2 = read(doc.api(), a2, 3);
        got_a.insert(got_a.end(), pa.begin(), pa.end());
        got_c.insert(got_c.end(), pc.begin(), pc.end());
        got_a2.insert(got_a2.end(), pa2.begin(), pa2.end());
    }
    EXPECT_EQ(got_a, want_a);
    EXPECT_EQ(got_a2, want_a);
    EXPECT_EQ(got_c, want_c);
    for (void* s : {a, a2, c}) doc.api().SpecialClose(s);
}

// Bits that lie past the end of the file read as 0xFF, without a report and without asking
// the host for each missing byte.
TEST(ImageStream, BitsPastTheEndOfTheFileReadAsFF) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    Blt v = plain(4, 4);
    // The record claims almost 2 GiB of bits while the file holds only 48 bytes, so the 1 MiB read
    // below stays inside the claimed size but runs far past the end of the file.
    v.forge_bits_size = true;
    v.bits_size = 0x7FFFFFF0u;
    add_bitmap(b, EMR_STRETCHDIBITS, v, &dib);
    Document doc(b.bytes());
    void* s = doc.open();
    ASSERT_NE(s, nullptr);
    // Both counts are taken after the stream is opened, so that the checks below cover the read
    // alone.
    size_t errors = doc.session.recorder.errors.size();
    uint64_t host_reads = doc.file.counts().reads;
    std::vector<uint8_t> got = read(doc.api(), s, 1 << 20);
    ASSERT_EQ(got.size(), size_t(1) << 20);
    // The bits run on through the EMR_EOF record to the end of the file, then 0xFF.
    const std::vector<uint8_t>& bytes = doc.file.bytes();
    // With no gap, the bits start after the 80-byte fixed part of EMR_STRETCHDIBITS and the
    // 40-byte header, at base + 120.
    std::vector<uint8_t> want_start =
        concat(dib.info(), std::vector<uint8_t>(bytes.begin() + doc.images[0].base + 80 + 40, bytes.end()));
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + std::ptrdiff_t(want_start.size())), want_start);
    // ASSERT stops at the first wrong byte; EXPECT could report about a million of them.
    for (size_t i = want_start.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0xFF) << i;
    EXPECT_EQ(doc.session.recorder.errors.size(), errors);
    // Asking the host again for each missing byte would cost about a million reads here.
    EXPECT_LE(doc.file.counts().reads - host_reads, 3u);
    doc.api().SpecialClose(s);
}

// Fields read past the end of the file: reported, and the stream built from what resulted
// delivers 0xFF bytes, under either error exit nothing is left allocated once it is closed.
class StreamPastTheEnd : public ::testing::TestWithParam<emftest::Exit> {};

TEST_P(StreamPastTheEnd, ReportsAndStaysBounded) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHDIBITS, plain(4, 4), &dib);
    // Taken before the Document exists and compared after its block has closed, so the session's
    // own memory must be returned as well as the stream's.
    int64_t before = emftest::heap_outstanding();
    {
        Document doc(b.bytes(), emftest::with_exit(GetParam()));
        ASSERT_EQ(doc.images.size(), 1u);
        // Four bytes past the end, so none of the fields that DoSpecial reads from there exist.
        const uint32_t beyond = uint32_t(doc.file.length()) + 4;
        // The value 1 is neither null nor a real stream, which separates a pointer that was never
        // stored from one set to null.
        void* s = reinterpret_cast<void*>(uintptr_t(0x1));
        uint16_t st = 0xFFFF;
        emfhost::Recorder& rec = doc.session.recorder;
        size_t errors = rec.errors.size();
        // guarded gives false when the error exit leaves the call instead of returning. The
        // assignment to st is then skipped, so st is only checked on the returning path.
        bool returned = emfhost::guarded(rec, [&] {
            st = doc.api().DoSpecial(doc.session.input, 0, &s, beyond, 0, 0, doc.session.proc);
        });
        EXPECT_EQ(returned, GetParam() == emftest::Exit::Returning);
        EXPECT_GT(rec.errors.size(), errors);
        for (size_t i = errors; i < rec.errors.size(); ++i) EXPECT_EQ(rec.errors[i], EMF_ERROR_BAD_DATA);
        // The stream was handed over before the first read.
        ASSERT_NE(s, reinterpret_cast<void*>(uintptr_t(0x1)));
        ASSERT_NE(s, nullptr);
        if (returned) {
            EXPECT_EQ(st, 0);
            std::vector<uint8_t> got = read(doc.api(), s, 4096);
            for (uint8_t byte : got) EXPECT_EQ(byte, 0xFF);
        } else {
            // Left during the first read: an empty stream.
            EXPECT_TRUE(read(doc.api(), s, 4096).empty());
        }
        // The host has to close the stream even when DoSpecial was left before it returned, since
        // the pointer had already been stored.
        EXPECT_EQ(doc.api().SpecialClose(s), 0);
    }
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

INSTANTIATE_TEST_SUITE_P(Images, StreamPastTheEnd, emftest::both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

TEST(ImageStream, NoMemoryStoresNothing) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_BITBLT, plain(4, 4), &dib);
    Document doc(b.bytes());
    ASSERT_EQ(doc.images.size(), 1u);
    int64_t before = emftest::heap_outstanding();
    void* s = reinterpret_cast<void*>(uintptr_t(0x1));
    // Makes the next allocation fail, which is the stream's own block.
    emftest::heap_fail_nth(1);
    uint16_t st = doc.api().DoSpecial(doc.session.input, doc.images[0].base, &s, doc.images[0].pos, 0, 0,
                                      doc.session.proc);
    // 0 switches the failure off again, so that the second attempt can succeed.
    emftest::heap_fail_nth(0);
    EXPECT_EQ(st, 13);
    // On failure the caller's pointer keeps its old value; it is not set to null, so the status
    // has to be looked at first.
    EXPECT_EQ(s, reinterpret_cast<void*>(uintptr_t(0x1)));
    EXPECT_EQ(emftest::heap_outstanding(), before);
    // The next try succeeds and its stream is released by its close.
    uint16_t again = 0xFFFF;
    void* t = doc.open(0, &again);
    EXPECT_EQ(again, 0);
    // An open stream accounts for exactly one block.
    EXPECT_EQ(emftest::heap_outstanding(), before + 1);
    doc.api().SpecialClose(t);
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

TEST(ImageStream, RefusesWithoutADocument) {
    void* s = reinterpret_cast<void*>(uintptr_t(0x1));
    EXPECT_EQ(VwDoSpecial(nullptr, 0, &s, 0, 0, 0, nullptr), 13);
    EXPECT_EQ(s, reinterpret_cast<void*>(uintptr_t(0x1)));
    // A proc on which no document was opened is refused with the same status as a null one.
    FilterProc* proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(VwDoSpecial(nullptr, 0, &s, 0, 0, 0, proc), 13);
    EXPECT_EQ(s, reinterpret_cast<void*>(uintptr_t(0x1)));
    VwFreeProc(proc);
    // A null stream makes a seek fail with -8, while closing it counts as success.
    EXPECT_EQ(EmfSpecialSeek(nullptr, 0, 0), -8);
    EXPECT_EQ(EmfSpecialClose(nullptr), 0);
}

}  // namespace

// Every image of every corpus file, read back in full while it is placed: each stream
// delivers exactly its total size and nothing stays allocated.
class ReadEveryImage : public emfhost::CallSink {
public:
    // Null until the after_section hook sets it; placements that arrive earlier are ignored.
    emfhost::HostSession* session = nullptr;
    size_t images = 0;
    void on_call(const emfhost::Call& c) override {
        // The announcement comes as a call of its own before the placement, so its two values are
        // kept until then.
        if (c.routine == EMF_RTN_TAGGED && c.args.at(0) == 193) {
            base = c.args[2];
            pos = c.args[3];
        }
        if (c.routine != EMF_RTN_IMAGE_PLACE || !session) return;
        const emfhost::ModuleApi& api = session->api;
        void* s = nullptr;
        // A refused image is passed over without a failure and is not counted in images.
        if (api.DoSpecial(session->input, base, &s, pos, 0, 0, session->proc) != 0) return;
        uint32_t total = 0;
        // The total size is found by seeking to the end and asking for the position; the stream is
        // then rewound for the reading.
        EXPECT_EQ(api.SpecialSeek(s, 2, 0), 0);
        api.SpecialTell(s, &total);
        api.SpecialSeek(s, 0, 0);
        // Damaged records can claim enormous sizes, so at most 64 MiB of each image is demanded.
        uint32_t limit = total < (64u << 20) ? total : (64u << 20);
        std::vector<uint8_t> buf(1 << 16);
        uint32_t sum = 0;
        while (sum < limit) {
            uint32_t n = 0;
            api.SpecialRead(s, buf.data(), int32_t(buf.size()), &n);
            ASSERT_LE(n, buf.size());
            // An early end leaves the loop here and is then caught by the comparison of sum with
            // limit.
            if (n == 0) break;
            sum += n;
        }
        // Not an equality, because the last read asks for a full buffer and can carry sum past the
        // 64 MiB limit.
        EXPECT_GE(sum, limit);
        api.SpecialClose(s);
        ++images;
    }

private:
    uint32_t base = 0, pos = 0;
};

TEST(ImageStream, EveryCorpusImageReadsBackInFull) {
    std::vector<std::string> files = emftest::corpus_files("real");
    std::vector<std::string> damaged = emftest::corpus_files("corrupted");
    files.insert(files.end(), damaged.begin(), damaged.end());
    if (files.empty()) GTEST_SKIP() << "the corpus is not there";
    size_t images = 0;
    int64_t before = emftest::heap_outstanding();
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(emfhost::read_file(name, bytes));
        emfhost::MemoryFile f(std::move(bytes));
        ReadEveryImage sink;
        emfhost::RunOptions opts;
        opts.sink = &sink;
        // Hands the sink the running session so that it can open streams from inside a callback.
        // Each file gets a new sink, so no pointer to a finished session is carried over.
        opts.after_section = [&](emfhost::HostSession& s) { sink.session = &s; };
        emfhost::run_document(emftest::module(), f, opts);
        images += sink.images;
    }
    // Keeps the test from passing when hardly any image was opened at all.
    EXPECT_GT(images, 100u);
    EXPECT_EQ(emftest::heap_outstanding(), before);
}
