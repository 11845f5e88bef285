// The renderer's host: registers a typed routine for every routine the filter calls, with
// the user pair pointing at the conversion, and drives the entry points over a file in
// memory or on disk.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "emfilter/emfilter.h"
#include "host_file.h"
#include "platform/plxut.h"
#include "render/gdi/interp.h"
#include "render/gdi/file_source.h"
#include "render/emfplus/reader.h"
#include "render/render.h"

namespace emfrender {

namespace {

// Second word of the user pair, telling the renderer's calls from stray ones.
constexpr uint64_t kUserTag = 0x454D4652454E4452ull;
constexpr uint32_t kFileKind = 0;
constexpr uint32_t kUtf16Charset = 0x14B00000;

// Embedded metafiles of EMF+ records are drawn by the renderer itself, a level deeper.
constexpr int kMaxDepth = 3;
// A streaming conversion hands its operations over at the next record once the bitmaps that
// only they draw hold this many bytes, however few they are.
constexpr size_t kTakeImageBytes = size_t(8) << 20;

emfplus::ReaderOptions plus_options(const emfhost::ModuleApi& api, const SceneOptions& options) {
    emfplus::ReaderOptions o;
    o.gdi_fallback = options.gdi_fallback;
    if (options.depth < kMaxDepth) {
        SceneOptions inner = options;
        ++inner.depth;
        // An embedded picture is drawn whole, into the picture that places it.
        inner.sink = nullptr;
        o.draw_metafile = [&api, inner](const std::vector<uint8_t>& emf, Scene& out) {
            return build_scene(api, emf, out, inner).status != Status::NotEmf;
        };
    }
    return o;
}


// The file converted: bytes the caller keeps, or a file on disk read as it is needed.
struct InputFile {
    std::span<const uint8_t> bytes;
    const std::string* path = nullptr;
    std::unique_ptr<emfhost::HostFileBase> open() const {
        if (path) return std::make_unique<emfhost::DiskFile>(*path);
        return std::make_unique<emfhost::BorrowedFile>(bytes);
    }
};

// The little-endian 32-bit word at `at` (0 when it is not all there).
uint32_t le32_at(emfhost::HostFileBase& file, uint64_t at) {
    uint8_t b[4] = {};
    if (file.read_at(at, b, 4) != 4) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

class Conversion;

Conversion* from(uint64_t u1, uint64_t u2) {
    return u2 == kUserTag ? reinterpret_cast<Conversion*>(static_cast<uintptr_t>(u1)) : nullptr;
}

class Conversion {
public:
    Conversion(const emfhost::ModuleApi& api, const InputFile& input, Scene& scene, const SceneOptions& options)
        : api_(api), file_(input.open()), scene_(scene), source_(*file_), interp_(scene, source_),
          plus_(scene, plus_options(api, options)), sink_(options.sink),
          take_every_(std::max<size_t>(options.take_every, 1)) {
        interp_.set_draw_gate([this] { return plus_.draw_gdi(); });
    }

    // Whether the sink is to take what is made so far, at this record.
    bool take_due() const {
        return sink_ && (scene_.ops.size() - taken_ >= take_every_ || scene_.images.once_bytes() >= kTakeImageBytes);
    }
    // Hands the sink the operations that no later record can change; `all`: every one, at the end.
    void take(bool all);

    Interpreter& interp() { return interp_; }
    emfplus::Reader& plus() { return plus_; }
    void finish() {
        plus_.finish();
        interp_.finish();
    }
    bool locate = false;
    bool eof = false;
    int64_t record_at = -1;
    std::vector<uint32_t> errors;
    uint64_t calls = 0;
    // The count a text run declares and the units sent for it (a pair of a double-byte set
    // counts two); a run sent short of its count is told, with its record once located.
    uint32_t run_count = 0, run_units = 0, charset = 0;
    bool short_run = false;
    void end_run() {
        if (run_units < run_count) short_run = true;
        int64_t at = locate ? record_at : interp_.record_at();
        if (run_units < run_count && at >= 0)
            scene_.warnings.push_back({"the text run declares " + std::to_string(run_count) + " characters; " +
                                           std::to_string(run_units) + " are drawn (the record at offset " +
                                           std::to_string(at) + ")",
                                       at});
        run_count = run_units = 0;
    }

    // Runs the host sequence; false when the file is not an EMF file or the module failed.
    Status run();

private:
    void register_routines(FilterProc* proc);
    uint32_t saved_position(FilterProc* proc);
    // VwStreamOpen with extended output asked for.
    uint16_t open_extended(InputBlock* input, uint8_t* info, FilterProc* proc);

    const emfhost::ModuleApi& api_;
    // The file the filter reads; the image source and the header's fields read it at
    // positions, which leaves its position as the filter has it.
    std::unique_ptr<emfhost::HostFileBase> file_;
    Scene& scene_;
    FileSource source_;
    Interpreter interp_;
    emfplus::Reader plus_;
    SceneSink* sink_;
    size_t take_every_;
    // The operations the sink has taken.
    size_t taken_ = 0;
};

void Conversion::take(bool all) {
    Scene& s = scene_;
    size_t end = s.ops.size();
    if (!all) {
        // The frame the writers begin with must be the picture's: one of no area is replaced
        // by the drawing's extent at the end.
        if (!(s.frame_w > 0) || !(s.frame_h > 0) || !std::isfinite(s.frame_w + s.frame_h)) return;
        // The last two may still become one bitmap with the next (the sprite idiom).
        end = end >= taken_ + 2 ? end - 2 : taken_;
        const int32_t held = interp_.held_shape();
        if (held >= 0)
            for (size_t i = taken_; i < end; ++i)
                if (s.ops[i].kind == OpKind::Shape && s.ops[i].index >= uint32_t(held)) {
                    end = i;
                    break;
                }
        if (end <= taken_) return;
    }
    sink_->take(s, taken_, end);
    for (size_t i = taken_; i < end; ++i) {
        const Op& op = s.ops[i];
        if (op.kind == OpKind::Image && op.index >= s.placed.first() && op.index < s.placed.size())
            s.images.done_with(s.placed[op.index].image);
    }
    taken_ = end;
    s.ops.drop_before(end);
    // What the operations still to take refer to stays.
    size_t shapes = s.shapes.size(), texts = s.texts.size(), placed = s.placed.size();
    for (const Op& op : s.ops) {
        if (op.kind == OpKind::Shape) shapes = std::min<size_t>(shapes, op.index);
        else if (op.kind == OpKind::Text) texts = std::min<size_t>(texts, op.index);
        else placed = std::min<size_t>(placed, op.index);
    }
    s.shapes.drop_before(shapes), s.texts.drop_before(texts), s.placed.drop_before(placed);
}

template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

void r_char(uint16_t ch, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2))
        ++c->calls, c->run_units += ch > 0xFF && c->charset != kUtf16Charset ? 2 : 1, c->interp().on_char(ch);
}
void r_text_code(uint16_t code, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) {
        ++c->calls, c->run_units += code == EMF_TEXT_TAB || code == EMF_TEXT_LINE_BREAK;
        if (code == EMF_TEXT_END_RUN) c->end_run();
        c->interp().on_text_code(code);
    }
}
int32_t r_break(uint16_t code, uint32_t, uint64_t u1, uint64_t u2) {
    Conversion* c = from(u1, u2);
    if (!c) return 0;
    ++c->calls;
    if (code == EMF_BREAK_EOF) {
        c->eof = true;
        return 1;
    }
    return c->locate ? 1 : 0;
}
void r_error(uint32_t error, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) {
        ++c->calls;
        c->errors.push_back(error);
        c->interp().on_error(error, c->record_at);
    }
}
void r_font_face(uint16_t family, const char* face, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_face(family, face ? face : "");
}
void r_graphic_header(const void* h, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_graphic_header(static_cast<const uint8_t*>(h));
}
// The items other than record marks (apart, so that the marks' path stays short).
[[gnu::noinline]] void other_item(Conversion& c, uint16_t code, uint16_t size, const uint8_t* bytes) {
    // Of the extended calls, the EMF+ reader takes its comments; the interpreter the rest.
    if ((code == EMF_XITEM_EMFPLUS || code == EMF_XITEM_EMFPLUS_DATA || code == EMF_XITEM_END) &&
        c.plus().on_item(code, size, bytes))
        return;
    if (code == EMF_ITEM_TEXT_BEGIN && size >= 16) std::memcpy(&c.run_count, bytes + 12, 4), c.run_units = 0;
    ++c.calls;
    c.interp().on_item(code, size, bytes);
}
void r_item(uint16_t code, uint16_t size, const void* payload, uint64_t u1, uint64_t u2) {
    Conversion* c = from(u1, u2);
    if (!c) return;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    if (!payload) size = 0;
    // The record mark, before every record, goes straight to the interpreter.
    if (code == EMF_XITEM_RECORD) {
        ++c->calls;
        if (c->take_due()) [[unlikely]]
            c->take(false);
        return c->interp().on_record_mark(size, bytes);
    }
    other_item(*c, code, size, bytes);
}
void r_attr(uint16_t code, uint16_t size, const void* payload, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2))
        ++c->calls, c->interp().on_attr(code, payload ? size : 0, static_cast<const uint8_t*>(payload));
}
void r_pattern_desc(const void* d, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2); c && d) ++c->calls, c->interp().on_pattern_desc(static_cast<const uint8_t*>(d));
}
void r_image_desc(const void* d, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2); c && d) ++c->calls, c->interp().on_image_desc(static_cast<const uint8_t*>(d));
}
void r_image_begin(uint32_t kind, uint32_t number, uint32_t, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_image_begin(kind, number);
}
void r_image_end(uint32_t kind, uint32_t number, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_image_end(kind, number);
}
void r_image_place(uint32_t, uint32_t number, const void* placement, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2); c && placement)
        ++c->calls, c->interp().on_image_place(number, static_cast<const uint8_t*>(placement));
}
void r_charset(uint32_t charset, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->charset = charset, c->interp().on_charset(charset);
}
void r_pattern(uint32_t, uint32_t, uint32_t, const void* block, uint32_t* id, uint64_t u1, uint64_t u2) {
    Conversion* c = from(u1, u2);
    if (!c || !block) return;
    ++c->calls;
    uint32_t answer = c->interp().on_pattern_block(static_cast<const uint8_t*>(block));
    if (id) *id = answer;
}
void r_image_tail(void* tail, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2); c && tail) ++c->calls, c->interp().on_image_tail(static_cast<uint8_t*>(tail));
}
void r_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_tagged(tag, kind, v1, v2);
}
void r_font_style(uint32_t a, uint32_t b, uint32_t cc, uint32_t d, uint64_t u1, uint64_t u2) {
    if (Conversion* c = from(u1, u2)) ++c->calls, c->interp().on_font_style(a, b, cc, d);
}

void Conversion::register_routines(FilterProc* proc) {
    // Each routine is first stored in a pointer of its C type, so that the compiler checks
    // every signature against the public header.
    EmfRtnChar r1 = &r_char;
    EmfRtnTextCode r2 = &r_text_code;
    EmfRtnBreak r5 = &r_break;
    EmfRtnError r20 = &r_error;
    EmfRtnFontFace r32 = &r_font_face;
    EmfRtnGraphicHeader r37 = &r_graphic_header;
    EmfRtnItem r38 = &r_item;
    EmfRtnAttr r39 = &r_attr;
    EmfRtnPatternDesc r44 = &r_pattern_desc;
    EmfRtnImageDesc r45 = &r_image_desc;
    EmfRtnImageBegin r49 = &r_image_begin;
    EmfRtnImageEnd r50 = &r_image_end;
    EmfRtnImagePlace r75 = &r_image_place;
    EmfRtnCharset r90 = &r_charset;
    EmfRtnPattern r91 = &r_pattern;
    EmfRtnImageTail r96 = &r_image_tail;
    EmfRtnTagged r99 = &r_tagged;
    EmfRtnFontStyle r141 = &r_font_style;
    const std::pair<int, VwProc> table[] = {
        {1, as_proc(r1)},   {2, as_proc(r2)},   {5, as_proc(r5)},   {20, as_proc(r20)},   {32, as_proc(r32)},
        {37, as_proc(r37)}, {38, as_proc(r38)}, {39, as_proc(r39)}, {44, as_proc(r44)},   {45, as_proc(r45)},
        {49, as_proc(r49)}, {50, as_proc(r50)}, {75, as_proc(r75)}, {90, as_proc(r90)},   {91, as_proc(r91)},
        {96, as_proc(r96)}, {99, as_proc(r99)}, {141, as_proc(r141)},
    };
    for (const auto& [id, routine] : table) api_.SetSoRtn(int16_t(id), routine, proc);
    api_.SetUser(uint64_t(reinterpret_cast<uintptr_t>(this)), kUserTag, proc);
}

uint16_t Conversion::open_extended(InputBlock* input, uint8_t* info, FilterProc* proc) {
    // The filter reads the process-wide option once, at the open, and keeps it with the
    // document: it is set for this open only, so that other hosts in the process are not
    // asked for more than they want (conversions on other threads wait for the open).
    static std::mutex opening;
    std::lock_guard<std::mutex> hold(opening);
    uint32_t on = EMF_EXTENDED_REQUEST;
    UTSetGlobalOption(EMF_OPTION_EXTENDED, &on, sizeof on);
    uint16_t status = api_.StreamOpen(input, kFileKind, "document.emf", info, proc);
    UTSetGlobalOption(EMF_OPTION_EXTENDED, nullptr, 0);
    return status;
}

uint32_t Conversion::saved_position(FilterProc* proc) {
    uint8_t save[EMF_SAVEDATA_SIZE] = {};
    api_.GetData(save, proc);
    return uint32_t(save[0]) | uint32_t(save[1]) << 8 | uint32_t(save[2]) << 16 | uint32_t(save[3]) << 24;
}

Status Conversion::run() {
    const uint64_t size = file_->length();
    FilterProc* proc = api_.AllocProc();
    if (!proc) return Status::Failed;
    InputBlock* input = nullptr;
    api_.LocalUp(file_->file(), &input, proc);
    Status status = Status::Ok;
    if (!input) {
        api_.FreeProc(proc);
        return Status::Failed;
    }
    register_routines(proc);
    uint8_t info[EMF_FILEINFO_SIZE] = {};
    uint16_t open = open_extended(input, info, proc);
    if (open == EMF_STATUS_NOT_EMF) status = Status::NotEmf;
    else if (open != EMF_STATUS_OK || api_.StreamSection(input, proc) != EMF_STATUS_OK) status = Status::Failed;
    if (status == Status::Ok) {
        // Every read makes progress of at least one record, so the file's size bounds them.
        uint64_t cap = locate ? size / 8 + 16 : 64;
        for (uint64_t reads = 0; reads < cap && !eof; ++reads) {
            // Position 0 is before the first read, which starts after the header; a position past
            // the end belongs to the record cut short there, the last one inside.
            uint32_t at = locate ? saved_position(proc) : 0;
            if (at == 0 && size >= 8) at = le32_at(*file_, 4);
            if (locate && at < size) record_at = at;
            uint16_t st = api_.StreamRead(input, proc);
            if (st != EMF_STATUS_OK) break;
        }
    }
    api_.StreamClose(input, proc);
    HostFile* back = nullptr;
    api_.LocalDown(input, &back);
    api_.FreeProc(proc);
    if (status == Status::Ok && !errors.empty()) status = Status::Errors;
    // The header's own frame (rclFrame, 0.01 mm), for telling what is wrong with an unusable one.
    if (size >= 40)
        for (int i = 0; i < 4; ++i) interp_.header_frame[i] = int32_t(le32_at(*file_, 24 + 4 * uint64_t(i)));
    return status;
}

}  // namespace

bool FileSource::file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) {
    out.clear();
    const uint64_t size = file_.length();
    if (at > size || size - at < length) return false;
    out.resize(size_t(length));
    for (uint64_t done = 0; done < length;) {
        const uint32_t n = file_.read_at(at + done, out.data() + done, uint32_t(std::min<uint64_t>(length - done, 1u << 30)));
        if (n == 0) {
            out.clear();
            return false;
        }
        done += n;
    }
    return true;
}

BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene) {
    return build_scene(api, emf, scene, SceneOptions{});
}

BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene,
                      const SceneOptions& options) {
    return build_scene(api, std::span<const uint8_t>(emf), scene, options);
}

namespace {

BuildInfo build(const emfhost::ModuleApi& api, const InputFile& emf, Scene& scene, const SceneOptions& options) {
    BuildInfo info;
    scene = Scene{};
    {
        Conversion c(api, emf, scene, options);
        info.status = c.run();
        info.errors = c.errors;
        info.calls = c.calls;
        // Extended output ties each error and short run to its record already.
        if ((info.status == Status::Errors || c.short_run) && !c.interp().extended()) {
            // Converted again with a stop at every record, which places each error in the
            // record the read stopped at; the calls are the same.
            scene = Scene{};
            Conversion again(api, emf, scene, options);
            again.locate = true;
            again.run();
            again.finish();
            if (options.sink) again.take(true);
            return info;
        }
        c.finish();
        if (options.sink) c.take(true);
    }
    return info;
}

}  // namespace

BuildInfo build_scene(const emfhost::ModuleApi& api, std::span<const uint8_t> emf, Scene& scene,
                      const SceneOptions& options) {
    InputFile input;
    input.bytes = emf;
    return build(api, input, scene, options);
}

BuildInfo build_scene_from_file(const emfhost::ModuleApi& api, const std::string& path, Scene& scene,
                                const SceneOptions& options) {
    InputFile input;
    input.path = &path;
    return build(api, input, scene, options);
}

}  // namespace emfrender
