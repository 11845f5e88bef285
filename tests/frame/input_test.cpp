// The input block over the host file, and the field readers.
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

// Tests the buffered input block and the integer and float readers built on it. A byte pattern
// computed from the offset lets each test predict what comes back, while the host file's counters
// show how many reads, seeks and tells it cost. Block tests work on make_input directly; reader
// tests go through a session whose document record is pointed at the input block. The float
// readers are checked first against hand-written examples, then against reference functions in
// floating-point arithmetic that the same examples confirm, over every exponent and many random
// bit patterns.
uint8_t value_at(size_t i) { return uint8_t(i * 131 + 7); }

// The factor 131 is odd, so 256 consecutive bytes all differ: 7, 138, 13 and so on. The pattern
// repeats every 256 bytes, and offsets 0 and 2048 hold the same value, so tests near a buffer edge
// check positions or host counts as well.
std::vector<uint8_t> patterned(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = value_at(i);
    return v;
}

// An input block over a memory file, released at the end of the scope.
struct Block {
    // The file member comes first, so it exists when the input block is made over it. The block
    // may be null if it could not be made.
    explicit Block(size_t bytes, const FileOptions& o = {}) : file(patterned(bytes), o) {
        in = emf::make_input(file.file());
    }
    ~Block() { emf::release_input(in); }
    MemoryFile file;
    InputBlock* in;
};

// Option 112 counts units of 1024 bytes; nullopt leaves it unset. In the wrapping case 4194304 is
// 2^22, and times 1024 that is 2^32, which is 0 in 32 bits.
struct SizeCase {
    const char* name;
    std::optional<uint32_t> option;
    uint32_t size;
};

class BufferSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BufferSize, ComesFromOption112) {
    // Longer than the largest buffer tried, so the first load is limited by the buffer and not by
    // the file.
    MemoryFile file(patterned(10000));
    RunOptions opts;
    opts.option112 = GetParam().option;
    HostSession s(module(), file, opts);
    ASSERT_NE(s.input, nullptr);
    EXPECT_EQ(s.input->size, GetParam().size);
    // Taking one byte loads a whole buffer; the delivered byte count below therefore reveals the
    // real buffer size, not just the stored one.
    EXPECT_EQ(emf::take_byte(*s.input), value_at(0));
    EXPECT_EQ(file.counts().reads, 1u);
    EXPECT_EQ(file.counts().bytes_delivered, std::min<uint64_t>(GetParam().size, 10000));
}

// An option of 0, or one whose product by 1024 wraps to 0, gets the default size.
INSTANTIATE_TEST_SUITE_P(Option112, BufferSize,
                         ::testing::Values(SizeCase{"unset", std::nullopt, 2048}, SizeCase{"one", 1u, 1024},
                                           SizeCase{"four", 4u, 4096}, SizeCase{"zero", 0u, 2048},
                                           SizeCase{"wraps_to_zero", 4194304u, 2048}),
                         [](const auto& i) { return std::string(i.param.name); });

// With the default buffer of 2048, 5000 bytes need three loads (2048, 2048 and 904). When the host
// gives at most 100 bytes a read there are 50 loads: a short read is used as it is and not topped
// up.
TEST(InputBlock, ReadsOnWithOneHostReadAndOneTellPerBufferLoad) {
    for (uint32_t max_read : {0u, 100u}) {
        SCOPED_TRACE("reads of at most " + std::to_string(max_read));
        FileOptions o;
        o.max_read = max_read;
        Block b(5000, o);
        ASSERT_NE(b.in, nullptr);
        for (size_t i = 0; i < 5000; ++i) {
            ASSERT_EQ(emf::take_byte(*b.in), value_at(i)) << "byte " << i;
            ASSERT_EQ(emf::position(*b.in), i + 1);
        }
        uint64_t loads = max_read ? 50 : 3;
        EXPECT_EQ(b.file.counts().reads, loads);
        EXPECT_EQ(b.file.counts().tells, loads);
        EXPECT_EQ(b.file.counts().seeks, 0u);
        // Taking the last byte does not yet mean the end; at_end turns true only when a further
        // byte is asked for and none comes.
        EXPECT_FALSE(emf::at_end(*b.in));
        EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
        EXPECT_TRUE(emf::at_end(*b.in));
        EXPECT_EQ(emf::position(*b.in), 5000u);
    }
}

// The first byte loads offsets 0 to 2047. Seeks among them, forward or backward, only move the
// position within the buffer, so the host counters must stand still.
TEST(InputBlock, SeeksInsideTheBufferWithoutTheHost) {
    Block b(5000);
    ASSERT_EQ(emf::take_byte(*b.in), value_at(0));
    emfhost::FileCounts loaded = b.file.counts();
    for (uint32_t t : {2047u, 10u, 0u, 1000u}) {
        emf::seek(*b.in, t);
        EXPECT_EQ(emf::position(*b.in), t);
        EXPECT_EQ(emf::take_byte(*b.in), value_at(t)) << "at " << t;
    }
    EXPECT_EQ(b.file.counts().reads, loaded.reads);
    EXPECT_EQ(b.file.counts().seeks, loaded.seeks);
    EXPECT_EQ(b.file.counts().tells, loaded.tells);

    // Just after the last byte of the buffer is outside it: the host seeks, and the refill
    // then finds the host where it needs it.
    emf::seek(*b.in, 2048);
    EXPECT_EQ(b.file.counts().seeks, loaded.seeks + 1);
    EXPECT_EQ(emf::position(*b.in), 2048u);
    EXPECT_EQ(emf::take_byte(*b.in), value_at(2048));
    EXPECT_EQ(b.file.counts().seeks, loaded.seeks + 1);
    EXPECT_EQ(b.file.counts().reads, loaded.reads + 1);

    // Back before the new buffer goes to the host too.
    emf::seek(*b.in, 2047);
    EXPECT_EQ(b.file.counts().seeks, loaded.seeks + 2);
    EXPECT_EQ(emf::take_byte(*b.in), value_at(2047));
}

// The end is not a lasting state. Repeated takes keep giving the end mark without moving the
// position, and a seek back makes bytes available again.
TEST(InputBlock, StaysUsableAfterAnEndMark) {
    Block b(10);
    for (size_t i = 0; i < 10; ++i) ASSERT_EQ(emf::take_byte(*b.in), value_at(i));
    EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
    EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
    EXPECT_EQ(emf::position(*b.in), 10u) << "an end mark takes nothing";
    emf::seek(*b.in, 0);
    EXPECT_EQ(emf::take_byte(*b.in), value_at(0));
    EXPECT_FALSE(emf::at_end(*b.in));
    emf::seek(*b.in, 9);
    EXPECT_EQ(emf::take_byte(*b.in), value_at(9));
    // Seeking far past the ten bytes is accepted; the end mark appears only at the next take.
    emf::seek(*b.in, 4000);
    EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
}

TEST(InputBlock, FailedHostReadsAndSeeksGiveEndMarksAndThenRecover) {
    FileOptions o;
    // Only the first host read fails, so the second take retries and still delivers byte 0: a
    // failed load must not advance the position.
    o.fail_nth_read = 1;
    Block b(5000, o);
    EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
    EXPECT_TRUE(emf::at_end(*b.in));
    EXPECT_EQ(emf::take_byte(*b.in), value_at(0));

    // Move the host away: the refill must seek back, and a failing seek reads nothing.
    emf::seek(*b.in, 2047);
    ASSERT_EQ(emf::take_byte(*b.in), value_at(2047));
    // Moves the host file behind the block's back. The buffer is used up at 2048, and the next
    // refill finds the host at 0 instead.
    b.file.op_seek(0, 0, false);
    b.file.options().fail_seeks = true;
    // Recorded after the move, so the comparison below covers just the failing refill. Reading
    // after the failed seek would deliver bytes from offset 0 as if they were from 2048.
    uint64_t reads = b.file.counts().reads;
    EXPECT_EQ(emf::take_byte(*b.in), emf::kEndMark);
    EXPECT_EQ(b.file.counts().reads, reads) << "no read after a failed seek";
    b.file.options().fail_seeks = false;
    EXPECT_EQ(emf::take_byte(*b.in), value_at(2048));
    EXPECT_EQ(emf::position(*b.in), 2049u);
}

// wide is the expected outcome: whether the refill uses the 64-bit tell and seek of the host or
// the 32-bit ones.
struct PairCase {
    const char* name;
    bool host64, info64_without_ops;
    bool wide;
};

class HostPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(HostPair, The64BitPairOnlyWhenInfoAnswers0AndBothExist) {
    FileOptions o;
    o.host64 = GetParam().host64;
    o.info64_without_ops = GetParam().info64_without_ops;
    Block b(5000, o);
    ASSERT_EQ(emf::take_byte(*b.in), value_at(0));
    // The last byte of the first buffer, so that the next take has to refill.
    emf::seek(*b.in, 2047);
    ASSERT_EQ(emf::take_byte(*b.in), value_at(2047));
    b.file.op_seek(0, 0, false);  // the host moves elsewhere between two refills
    // Drops the first load and the move from the counts, leaving exactly one refill to judge.
    b.file.reset_counts();
    EXPECT_EQ(emf::take_byte(*b.in), value_at(2048));
    const emfhost::FileCounts& c = b.file.counts();
    // One tell and one seek in total, all of the same width: the two kinds must not be mixed
    // within a refill.
    EXPECT_EQ(c.tells64, GetParam().wide ? 1u : 0u);
    EXPECT_EQ(c.seeks64, GetParam().wide ? 1u : 0u);
    EXPECT_EQ(c.tells, GetParam().wide ? 0u : 1u);
    EXPECT_EQ(c.seeks, GetParam().wide ? 0u : 1u);
    EXPECT_EQ(c.reads, 1u);
}

// The middle case answers the query as if the pair were there but has no such operations; the
// block must then fall back to the 32-bit pair.
INSTANTIATE_TEST_SUITE_P(Refill, HostPair,
                         ::testing::Values(PairCase{"pair_offered", true, false, true},
                                           PairCase{"info_0_but_no_ops", false, true, false},
                                           PairCase{"info_refuses", false, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A document record whose readers read the file through its input block.
struct Readers {
    explicit Readers(std::vector<uint8_t> bytes) : file(std::move(bytes)), s(module(), file, {}) {
        // The session is not opened here, as the bytes are not a metafile, so the record has to be
        // given its input block by hand.
        s.proc->doc.input = s.input;
    }
    FilterProc& p() { return *s.proc; }
    MemoryFile file;
    HostSession s;
};

// Ten bytes hold two full integers and half of a third. Bytes 8 and 9 are 0x1F and 0xA2 and the
// missing two read as 0xFF, so the third is 0xFFFFA21F with two reports. The two 16-bit reads
// after it add two reports each, six in all.
TEST(IntegerReaders, MissingBytesAreReportedOneByOneAndRead0xFF) {
    Readers r(patterned(10));
    auto le32 = [](size_t at) {
        return uint32_t(value_at(at)) | uint32_t(value_at(at + 1)) << 8 | uint32_t(value_at(at + 2)) << 16 |
               uint32_t(value_at(at + 3)) << 24;
    };
    EXPECT_EQ(emf::read_u32(r.p()), le32(0));
    EXPECT_EQ(emf::read_u32(r.p()), le32(4));
    EXPECT_TRUE(r.s.recorder.errors.empty());
    uint32_t third = emf::read_u32(r.p());
    EXPECT_EQ(third, 0xFFFF0000u | value_at(8) | (uint32_t(value_at(9)) << 8));
    EXPECT_EQ(r.s.recorder.errors, (std::vector<uint32_t>{9, 9}));
    EXPECT_EQ(emf::read_u16(r.p()), 0xFFFFu);
    EXPECT_EQ(emf::read_i16(r.p()), -1);
    EXPECT_EQ(r.s.recorder.errors.size(), 6u);
}

TEST(IntegerReaders, LittleEndianAndSignExtension) {
    // A raw builder without the closing record gives exactly these 12 bytes, with no header before
    // them.
    Readers r(EmfBuilder::raw().u16(0x8001).u32(0x80000002u).i16(-2).i32(-3).no_eof().bytes());
    // The top bit is set, so a reader that extended the sign would give 0xFFFF8001 when widened.
    EXPECT_EQ(emf::read_u16(r.p()), 0x8001u);
    EXPECT_EQ(emf::read_i32(r.p()), int32_t(0x80000002u));
    EXPECT_EQ(emf::read_i16(r.p()), -2);
    EXPECT_EQ(emf::read_i32(r.p()), -3);
    EXPECT_TRUE(r.s.recorder.errors.empty());
}

TEST(FloatReaders, MissingBytesAreRead0xFFWithoutAReport) {
    Readers r(EmfBuilder::raw().u16(0x0000).no_eof().bytes());
    // 00 00 FF FF: a NaN, 0 as an integer; as a ratio 0/1.
    EXPECT_EQ(emf::read_float_int(r.p()), 0);
    EXPECT_EQ(emf::read_float_ratio(r.p()), 0x00000001u);
    // Now all four bytes are missing. 0xFFFFFFFF is again a NaN, and again nothing is reported.
    EXPECT_EQ(emf::read_float_int(r.p()), 0);
    EXPECT_TRUE(r.s.recorder.errors.empty());
}

// as_ratio packs a signed numerator in the high 16 bits and the denominator in the low 16. For
// -2.5 it is 0xFFFB0002, that is -5 over 2.
struct FloatCase {
    float value;
    int32_t as_int;
    uint32_t as_ratio;
};

// Ratios are not reduced: 0.75 is 6 over 8. Large values lose their high bits, so 40000 becomes
// 40000 - 32768 = 7232 over 1, and values below 2^-15 become 0 over 1.
const FloatCase kFloatExamples[] = {
    {1.0f, 1, 0x00010001},          {0.5f, 0, 0x00010002},          {0.75f, 0, 0x00060008},
    {-2.5f, -2, 0xFFFB0002},        {0.1f, 0, 0x06664000},          {100.0f, 100, 0x00640001},
    {-1.0f, -1, 0xFFFF0001},        {0x1p-15f, 0, 0x00004000},      {0x1p-16f, 0, 0x00000001},
    {0.0f, 0, 0x00000001},          {40000.0f, 40000, 0x1C400001},  {-0.3f, 0, 0xECCD4000},
    {2.75f, 2, 0x000B0004},         {-2.75f, -2, 0xFFF50004},       {0.9f, 0, 0x39994000},
    {0x1p31f, int32_t(0x80000000u), 0x00000001},                    {-0x1p31f, int32_t(0x80000000u), 0x00000001},
    {3e9f, int32_t(3000000000u), 0x5E000001},                       {0x1p32f, 0, 0x00000001},
};

TEST(FloatReaders, ExamplesThroughTheReader) {
    EmfBuilder b = EmfBuilder::raw();
    // Each value is written twice because each reader takes its own four bytes. The loop that
    // reads them must keep the same order, integer first.
    for (const FloatCase& c : kFloatExamples) b.f32(c.value).f32(c.value);
    b.f32(std::numeric_limits<float>::quiet_NaN()).f32(std::numeric_limits<float>::infinity());
    b.f32(-std::numeric_limits<float>::infinity()).f32(-std::numeric_limits<float>::quiet_NaN());
    Readers r(b.no_eof().bytes());
    for (const FloatCase& c : kFloatExamples) {
        EXPECT_EQ(emf::read_float_int(r.p()), c.as_int) << c.value;
        EXPECT_EQ(emf::read_float_ratio(r.p()), c.as_ratio) << std::hexfloat << c.value;
    }
    EXPECT_EQ(emf::read_float_int(r.p()), 0) << "NaN";
    EXPECT_EQ(emf::read_float_ratio(r.p()), 0x00000001u) << "infinity";
    EXPECT_EQ(emf::read_float_int(r.p()), 0) << "-infinity";
    EXPECT_EQ(emf::read_float_ratio(r.p()), 0x00000001u) << "-NaN";
}

// Float-based references. To an integer: truncation toward zero, modulo 2^32; infinities
// and NaNs give 0 (their integer part has no bits below 2^32).
int32_t reference_int(float x) {
    if (!std::isfinite(x)) return 0;
    // A double holds every float exactly, so truncation and remainder are exact. For 3e9 the
    // result is 3000000000, which as int32_t is -1294967296.
    uint32_t u = uint32_t(std::fmod(std::trunc(std::fabs(double(x))), 4294967296.0));
    // Negated as unsigned, where -2^31 is its own negative and nothing overflows.
    return int32_t(std::signbit(x) ? 0u - u : u);
}

// To a ratio. The value is |x| truncated to 14 fraction bits (integer part modulo 2^15);
// the denominator is one step beyond the last fraction bit that is set, where below 1 the
// lowest exponent bit counts as the first bit and each set bit k puts the denominator at
// 2^(n + k + 1); a denominator of 2^15 is halved with the numerator.
uint32_t reference_ratio(float x) {
    bool negative = std::signbit(x);
    double v = std::fabs(double(x));
    // Zero, subnormals, infinities and NaNs all leave here, so ilogb below gets a normal finite
    // value. Exactly 2^-15 goes on and ends as 0 over 16384.
    if (!std::isfinite(x) || v < 0x1p-15) return 0x00000001;
    int e = std::ilogb(v);
    int32_t num = 0;
    int den_log = 0;
    if (e < 0) {
        int n = -e;
        int marker = n;
        // The biased exponent is 127 - n, odd when n is even. So 0.5 (n = 1) keeps marker 1 and
        // gives 1 over 2, while 0.25 (n = 2) gets marker 3 and gives 2 over 8.
        if (n <= 14 && ((127 - n) & 1) != 0) marker = n + 1;
        // Runs upward so that the last set bit decides. For 0.75, n is 1 and bit k = 1 is set, so
        // marker becomes 3 and the ratio 6 over 8.
        for (int k = 1; k <= 14 - n; ++k)
            if (int64_t(std::floor(std::ldexp(v, n + k))) & 1) marker = n + k + 1;
        num = int32_t(std::ldexp(std::floor(std::ldexp(v, 14)), marker - 14));
        den_log = marker;
    } else {
        double whole = std::floor(v);
        int32_t low = int32_t(std::fmod(whole, 32768.0));
        // From 2^14 up no fraction bits are left, so the denominator stays 1.
        if (e >= 14) {
            num = low;
        } else {
            // For 2.75, e is 1 and frac is 0.75 * 8192 = 6144, which has 11 trailing zeros. So
            // last is 13 - 11 = 2, and the ratio is (2 * 4 + 3) over 4, or 11 over 4.
            int64_t frac = int64_t(std::floor(std::ldexp(v - whole, 14 - e)));
            int last = frac == 0 ? 0 : (14 - e) - std::countr_zero(uint64_t(frac));
            num = low * (1 << last) + int32_t(std::ldexp(double(frac), last - (14 - e)));
            den_log = last;
        }
    }
    int16_t n16 = int16_t(uint16_t(num));
    if (negative) n16 = int16_t(uint16_t(0u - uint16_t(n16)));
    int32_t den = 1 << den_log;
    // Happens only when marker is 15. The numerator is then twice a whole number, so halving is
    // exact: 0.9 goes from 29490 over 32768 to 14745 over 16384.
    if (den >= 32768) {
        n16 = int16_t(n16 / 2);
        den /= 2;
    }
    return (uint32_t(uint16_t(n16)) << 16) | uint32_t(den);
}

// Works on bit patterns, which reach NaNs and subnormals directly. A failed ASSERT leaves only
// this helper, so the calling loop goes on with the next pattern.
void expect_both(uint32_t bits) {
    uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    float x = std::bit_cast<float>(bits);
    ASSERT_EQ(emf::float_bytes_to_int(b), reference_int(x)) << std::hex << "bits 0x" << bits << " " << x;
    ASSERT_EQ(emf::float_bytes_to_ratio(b), reference_ratio(x)) << std::hex << "bits 0x" << bits << " " << x;
}

// The two sweeps below are only as good as the references, so these are tied to the hand-written
// table first.
TEST(FloatReaders, ReferencesAgreeWithTheExamples) {
    for (const FloatCase& c : kFloatExamples) {
        EXPECT_EQ(reference_int(c.value), c.as_int) << c.value;
        EXPECT_EQ(reference_ratio(c.value), c.as_ratio) << std::hexfloat << c.value;
    }
}

TEST(FloatReaders, AgreeWithTheReferencesOnEveryExponent) {
    // Zero, bits at both ends and around the 14-bit limit, alternating bits and nearly full
    // values. With both signs and all 256 exponents this makes 7168 patterns.
    const uint32_t significands[] = {0, 1, 2, 0x000100, 0x002000, 0x004000, 0x008000, 0x010000,
                                     0x200000, 0x400000, 0x555555, 0x2AAAAA, 0x7FFFFE, 0x7FFFFF};
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t s : significands) expect_both((sign << 31) | (exponent << 23) | s);
}

TEST(FloatReaders, AgreeWithTheReferencesOnRandomValues) {
    // A fixed seed, so a failing pattern comes back on the next run.
    std::mt19937 rng(20141104);
    for (int i = 0; i < 200000; ++i) expect_both(uint32_t(rng()));
    // Values of the size records carry: exponents -20 to 40, any significand.
    std::uniform_int_distribution<uint32_t> exponent(107, 167);
    for (int i = 0; i < 200000; ++i) expect_both((uint32_t(rng()) & 0x807FFFFFu) | (exponent(rng) << 23));
}

}  // namespace
}  // namespace emftest
