// The tool's side of its parts (parts.h): the renderer's functions that need a part, defined
// here as calls through its table, with the part loaded on first use. A font cache lives in
// storage this side allocates, in which the text part constructs it when it is first used,
// so that a picture without text never loads the text part.
#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>

#include "commands.h"
#include "output_file.h"
#include "parts.h"
#include "render/emfplus/area.h"
#include "render/emfplus/strings.h"
#include "render/emz.h"
#include "render/image/dib.h"
#include "render/image/gradient.h"
#include "render/image/png_encode.h"
#include "render/text/text.h"

namespace {

namespace fs = std::filesystem;
using emfparts::CodecTable;
using emfparts::DrawTable;
using emfparts::TextTable;
using emfrender::text::FontCache;

struct Part {
    const char* file;
    const char* entry;
    std::string path, error;
    std::once_flag loaded;
    // Set once, by the part's loading; read by the other part's loading on another thread.
    std::atomic<const void*> table{nullptr};
};

Part& text_part() {
    static Part p{emfparts::kTextPartFile, emfparts::kTextPartEntry, {}, {}, {}, nullptr};
    return p;
}

Part& draw_part() {
    static Part p{emfparts::kDrawPartFile, emfparts::kDrawPartEntry, {}, {}, {}, nullptr};
    return p;
}

Part& codec_part() {
    static Part p{emfparts::kCodecPartFile, emfparts::kCodecPartEntry, {}, {}, {}, nullptr};
    return p;
}

// Where a part is looked for: beside the tool, then in the library folder next to it.
std::vector<fs::path> places_of(const char* file) {
    std::vector<fs::path> places;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = self.parent_path();
        places.push_back(dir / file);
        places.push_back((dir / EMFILTER_BIN_TO_LIB / file).lexically_normal());
    }
    return places;
}

bool find(Part& p) {
    if (!p.path.empty()) return true;
    std::error_code ec;
    std::vector<fs::path> places = places_of(p.file);
    for (const fs::path& place : places)
        if (fs::is_regular_file(place, ec)) {
            p.path = place.string();
            return true;
        }
    p.error = std::string(p.file) + " was not found";
    for (size_t i = 0; i < places.size(); ++i) p.error += (i ? ", " : " (looked at ") + places[i].string();
    if (!places.empty()) p.error += ")";
    p.error += "; it is installed beside libemfilter.so";
    return false;
}

template <typename Table>
void open(Part& p) {
    if (!find(p)) return;
    void* handle = dlopen(p.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        p.error = "cannot load " + p.path + ": " + (why ? why : "unknown error");
        return;
    }
    using Entry = const Table* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, p.entry));
    const Table* t = entry ? entry() : nullptr;
    emfparts::Stamp want = emfparts::part_stamp();
    if (t == nullptr || std::string(t->stamp.build) != want.build || t->stamp.scene_size != want.scene_size ||
        t->stamp.font_cache_size != want.font_cache_size) {
        p.error = p.path + " does not belong to this build of emfilter (" +
                  (t ? std::string(t->stamp.build) : std::string("no entry point")) + "; the tool is " + want.build +
                  ")";
        return;
    }
    p.table = t;
}

// Once both parts are loaded, in either order, the drawing part draws text with the text
// part's caches and lends it cairo. Text is only drawn with a live cache, so after the text
// part has loaded and linked.
void link_parts() {
    static std::mutex lock;
    static bool linked = false;
    std::lock_guard<std::mutex> hold(lock);
    auto* text = static_cast<const TextTable*>(text_part().table.load());
    auto* draw = static_cast<const DrawTable*>(draw_part().table.load());
    if (linked || text == nullptr || draw == nullptr) return;
    draw->use_text(text);
    text->lend_cairo(draw->cairo);
    linked = true;
}

void load_text(Part& p) {
    open<TextTable>(p);
    link_parts();
}

void load_draw(Part& p) {
    open<DrawTable>(p);
    link_parts();
}

void load_codec(Part& p) { open<CodecTable>(p); }

// A part's table; a part that cannot be loaded ends the process with its reason, as a
// module that cannot be loaded does: what needs it cannot be drawn otherwise.
template <typename Table>
const Table& table(Part& p, void (*load)(Part&)) {
    std::call_once(p.loaded, [&p, load] { load(p); });
    const void* t = p.table.load();
    if (t == nullptr) {
        std::fprintf(stderr, "emfilter: %s\n", p.error.c_str());
        remove_pending_outputs();
        std::_Exit(kExitUsage);
    }
    return *static_cast<const Table*>(t);
}

const TextTable& text_table() { return table<TextTable>(text_part(), load_text); }
const DrawTable& draw_table() { return table<DrawTable>(draw_part(), load_draw); }
const CodecTable& codec_table() { return table<CodecTable>(codec_part(), load_codec); }

// A font cache as the tool's code holds it: storage in which the text part constructs the
// cache at its first use. The storage is the first member: the cache's address is the holder's.
struct FontsHolder {
    alignas(FontCache) unsigned char storage[sizeof(FontCache)];
    bool live = false;
};
static_assert(offsetof(FontsHolder, storage) == 0);

FontsHolder* holder_of(const FontCache* fonts) {
    return reinterpret_cast<FontsHolder*>(const_cast<FontCache*>(fonts));
}

// The cache, constructed by the text part if it is not yet.
FontCache& live(const FontCache* fonts) {
    FontsHolder* h = holder_of(fonts);
    if (!h->live) {
        text_table().construct_fonts(h->storage);
        h->live = true;
    }
    return *std::launder(reinterpret_cast<FontCache*>(h->storage));
}

// The scene's cache made live before the drawing part draws its text runs with it (a
// picture without text runs loads no text part).
void live_scene_fonts(const emfrender::Scene& scene) {
    if (scene.fonts && !scene.texts.empty()) live(scene.fonts.get());
}

}  // namespace

bool find_parts(std::string& error) {
    for (Part* p : {&text_part(), &draw_part(), &codec_part()})
        if (!find(*p)) {
            error = p->error;
            return false;
        }
    return true;
}

bool load_draw_part(std::string& error) {
    Part& p = draw_part();
    std::call_once(p.loaded, [&p] { load_draw(p); });
    if (p.table.load() == nullptr) error = p.error;
    return p.table.load() != nullptr;
}

namespace emfrender::text {

std::shared_ptr<FontCache> make_font_cache() {
    auto* h = new FontsHolder;
    return std::shared_ptr<FontCache>(reinterpret_cast<FontCache*>(h->storage), [](FontCache* fonts) {
        FontsHolder* held = holder_of(fonts);
        if (held->live) text_table().destroy_fonts(*std::launder(fonts));
        delete held;
    });
}

void release_process_fonts() {
    if (auto* t = static_cast<const TextTable*>(text_part().table.load())) t->release_process_fonts();
}

const ResolvedFont& FontCache::resolve(const FontRequest& request) { return text_table().resolve(live(this), request); }

const ResolvedFont& FontCache::cjk_fallback(const FontRequest& request) {
    return text_table().cjk_fallback(live(this), request);
}

bool FontCache::lacks_glyph(const ResolvedFont& font, char32_t c) { return text_table().lacks_glyph(live(this), font, c); }

bool FontCache::advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                         double unit, std::vector<double>& adv) {
    return text_table().advances(live(this), font, chars, glyph_chars, unit, adv);
}

const std::unordered_map<uint32_t, char32_t>* FontCache::characters_of_glyphs(const ResolvedFont& font) {
    return text_table().characters_of_glyphs(live(this), font);
}

bool FontCache::shape_glyphs(const std::string& file, int32_t index, const std::u32string& chars,
                             const std::u32string& glyph_chars, unsigned& units_per_em,
                             std::vector<ShapedGlyph>& out) {
    return text_table().shape_glyphs(live(this), file, index, chars, glyph_chars, units_per_em, out);
}

void FontCache::glyph_outline(const std::string& file, int32_t index, uint32_t glyph, std::vector<OutlineStep>& out) {
    text_table().glyph_outline(live(this), file, index, glyph, out);
}

}  // namespace emfrender::text

namespace emfrender::emfplus {

void layout_string(const std::u16string& text, const double box[4], const FormatData& format, const StringStyle& style,
                   text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings) {
    text_table().layout_string(text, box, format, style, live(&fonts), out, warnings);
}

void place_glyphs(const std::u32string& chars, const std::vector<PointD>& positions, const StringStyle& style,
                  text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings) {
    text_table().place_glyphs(chars, positions, style, live(&fonts), out, warnings);
}

}  // namespace emfrender::emfplus

namespace emfrender::image {

bool rasterise_gradient(const Gradient& g, double x, double y, double bw, double bh, int w, int h, Image& out) {
    return draw_table().rasterise_gradient(g, x, y, bw, bh, w, h, out);
}

}  // namespace emfrender::image

namespace emfrender {

bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background, std::vector<Warning>& warnings) {
    live_scene_fonts(scene);
    return draw_table().write_png(scene, width, height, antialias, out, error, background, warnings);
}

namespace {

// The drawing part's stream, with the scene's font cache made live before it draws text.
class LivePngStream final : public PngStream {
public:
    explicit LivePngStream(PngStream* inner) : inner_(inner) {}
    void take(const Scene& scene, size_t from, size_t to) override {
        live_scene_fonts(scene);
        inner_->take(scene, from, to);
    }
    bool finish(const Scene& scene, std::string& out, std::string& error, std::vector<Warning>& warnings) override {
        live_scene_fonts(scene);
        return inner_->finish(scene, out, error, warnings);
    }

private:
    std::unique_ptr<PngStream> inner_;
};

}  // namespace

std::unique_ptr<PngStream> make_png_stream(const PngRequest& request) {
    return std::make_unique<LivePngStream>(draw_table().png_stream(request));
}

bool write_pdf(const Scene& scene, std::string& out, std::string& error) {
    live_scene_fonts(scene);
    return draw_table().write_pdf(scene, out, error);
}

}  // namespace emfrender

namespace emfrender {

bool inflate_gzip(const uint8_t* in, size_t size, std::vector<uint8_t>& out, std::string& error, size_t limit) {
    return codec_table().inflate_gzip(in, size, out, error, limit);
}

}  // namespace emfrender

namespace emfrender::image {

bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& why) {
    return codec_table().decode_jpeg(data, size, out, why);
}

bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& why) {
    return codec_table().decode_png(data, size, out, why);
}

std::string encode_png(const Image& image) { return codec_table().encode_png(image); }

bool png_from_rows(uint32_t width, uint32_t height, bool alpha, const uint8_t* rows, size_t size, int level,
                   std::string& out, std::string& error) {
    return codec_table().png_from_rows(width, height, alpha, rows, size, level, out, error);
}

}  // namespace emfrender::image

namespace emfrender::emfplus {

Area Area::of_path(const Path& path, FillRule rule) {
    Area out = nothing();
    codec_table().area_of_path(path, rule, out);
    return out;
}

Area Area::combined(const Area& other, Combine how, const Path& universe) const {
    Area out = nothing();
    codec_table().area_combined(*this, other, how, universe, out);
    return out;
}

}  // namespace emfrender::emfplus
