#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emfilter/emfilter.h"
#include "platform/heap.h"
#include "static_module.h"

namespace emffuzz {

namespace {

constexpr uint32_t kTagImageAt = 193;
constexpr uint8_t kSentinel = 0x88;
// Bytes read from one stream at most, whatever size it announces, and from all the
// streams of one conversion (a save area can make every read place the same images again).
constexpr uint32_t kStreamReadCap = 1u << 16;
constexpr uint64_t kConversionReadCap = 1u << 22;
// Room after the bytes asked for in which a stray write shows.
constexpr size_t kSlack = 64;

[[noreturn]] void fail(const char* what, uint32_t a, uint32_t b) {
    std::fprintf(stderr, "fuzz: image stream %s (%u, %u)\n", what, a, b);
    std::abort();
}

// Opens, walks and closes the image stream of every bitmap while the filter places it,
// and that of the last one placed again between reads.
// Routine 20 returns while the stream is used: a longjmp out of this sink would skip the
// recorder's own frames and leave the stream open.
class ImageReader : public emfhost::CallSink {
public:
    emfhost::HostSession* session = nullptr;

    void on_call(const emfhost::Call& c) override {
        if (c.routine == EMF_RTN_TAGGED && c.args.size() == 4 && c.args[0] == kTagImageAt) {
            base_ = c.args[2];
            pos_ = c.args[3];
            announced_ = true;
        } else if (c.routine == EMF_RTN_IMAGE_PLACE && announced_) {
            announced_ = false;
            placed_ = true;
            read_stream();
        }
    }

    // Between two reads a host may still read the last image placed.
    void read_last_again() {
        if (placed_) read_stream();
    }

private:
    void read_stream() {
        if (!session) return;
        bool armed = session->recorder.armed;
        session->recorder.armed = false;
        read_stream(session->api);
        session->recorder.armed = armed;
    }

    void read_stream(const emfhost::ModuleApi& api) {
        if (spent_ >= kConversionReadCap) return;
        void* stream = nullptr;
        if (api.DoSpecial(session->input, base_, &stream, pos_, 0, 0, session->proc) != 0 || !stream) return;
        uint32_t total = 0, at = 0;
        api.SpecialSeek(stream, 2, 0);
        api.SpecialTell(stream, &total);
        if (api.SpecialSeek(stream, 0, 0) != 0) fail("refused a seek to 0 of", total, 0);
        // The header alone, an odd size across the two parts, then whole buffers.
        uint32_t budget = total < kStreamReadCap ? total : kStreamReadCap;
        for (int32_t want : {40, 1000, 4096}) {
            do {
                uint32_t got = read(api, stream, want);
                if (got == 0) break;
                budget -= got < budget ? got : budget;
            } while (want == 4096 && budget > 0 && spent_ < kConversionReadCap);
        }
        // Past the end, backwards over both parts, and the modes that change nothing.
        if (api.SpecialSeek(stream, 0, int32_t(total + 1)) == 0 && total < 0x7FFFFFFFu)
            fail("accepted a seek past its end", total, total + 1);
        api.SpecialTell(stream, &at);
        if (at > total) fail("sits past its end", at, total);
        api.SpecialSeek(stream, 2, -int32_t(total / 2 < 100 ? total / 2 : 100));
        read(api, stream, 4096);
        api.SpecialSeek(stream, 1, -50);
        read(api, stream, 77);
        api.SpecialSeek(stream, 7, 123);
        api.SpecialGetInfo(stream, 0, nullptr);
        api.SpecialClose(stream);
    }

    // One read into a sentinel-filled buffer larger than asked.
    uint32_t read(const emfhost::ModuleApi& api, void* stream, int32_t want) {
        uint32_t before = 0, after = 0, got = 0xFFFFFFFFu;
        api.SpecialTell(stream, &before);
        size_t room = size_t(want) + kSlack;
        std::memset(buffer_, kSentinel, room);
        api.SpecialRead(stream, buffer_, want, &got);
        if (got > uint32_t(want)) fail("delivered more than asked", got, uint32_t(want));
        for (size_t i = got; i < room; ++i)
            if (buffer_[i] != kSentinel) fail("wrote past the bytes it delivered", got, uint32_t(i));
        spent_ += got + 1;
        api.SpecialTell(stream, &after);
        if (after - before != got) fail("moved other than it delivered", after - before, got);
        return got;
    }

    uint8_t buffer_[4096 + kSlack];
    // Bytes read (and reads made) from the streams of this conversion.
    uint64_t spent_ = 0;
    uint32_t base_ = 0, pos_ = 0;
    bool announced_ = false, placed_ = false;
};

}  // namespace

const emfhost::ModuleApi& module() { return emfhost::static_module(); }

emfhost::RunResult convert_checked(const uint8_t* file, size_t size, emfhost::RunOptions opts) {
    int64_t before = emf::heap_test::outstanding();
    emfhost::RunResult result;
    {
        emfhost::MemoryFile host_file(std::vector<uint8_t>(file, file + size));
        ImageReader reader;
        opts.sink = &reader;
        auto then = opts.after_section;
        opts.after_section = [&reader, then](emfhost::HostSession& s) {
            reader.session = &s;
            if (then) then(s);
        };
        auto between = opts.between_reads;
        opts.between_reads = [&reader, between](emfhost::HostSession& s) {
            reader.read_last_again();
            if (between) between(s);
        };
        result = emfhost::run_document(module(), host_file, opts);
    }
    int64_t now = emf::heap_test::outstanding();
    if (now != before) {
        std::fprintf(stderr, "fuzz: %lld heap blocks of the module were not released\n",
                     static_cast<long long>(now - before));
        std::abort();
    }
    return result;
}

emfhost::RunOptions options_from(uint8_t b, uint32_t read_cap) {
    static constexpr uint32_t kBreaks[8] = {0, 1, 2, 3, 5, 8, 13, 64};
    emfhost::RunOptions o;
    switch (b & 3u) {
    case 1: o.option112 = 0; break;
    case 2: o.option112 = 1; break;
    case 3: o.option112 = 2; break;
    default: break;
    }
    o.break_every = kBreaks[(b >> 2) & 7u];
    o.leaving_exit = (b & 0x20u) != 0;
    o.host64 = (b & 0x40u) != 0;
    o.stop_at_eof = (b & 0x80u) == 0;
    o.read_cap = read_cap;
    return o;
}

}  // namespace emffuzz
