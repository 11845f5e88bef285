/*
 * Offers the EMF renderer through a C interface, returning status codes. emfrender_render
 * allocates a result, runs the conversion into it and hands it over; the accessors then lend out
 * its picture, warnings and message until emfrender_result_free. emfrender_convert wraps the same
 * path for callers who want plain malloc'd buffers, which they release with emfrender_free.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "emfrender.h"
#include "render/limits/limits.h"
#include "render/render.h"
#include "render/text/text.h"
#include "static_module.h"

// The C header repeats these limits as macros, so the build stops if the two sides drift apart.
static_assert(EMFRENDER_MAX_SIDE == emfrender::kMaxPngSide);
static_assert(EMFRENDER_MAX_DPI == emfrender::kMaxDpi);

struct emfrender_result {
    std::string data;
    std::vector<emfrender::Warning> warnings;
    std::string message;
};

namespace {

// The end of the first version's fields, the least a caller may pass, and of the last field
// this library knows.
constexpr size_t kFirstOptionsEnd = offsetof(emfrender_options, background) + sizeof(uint32_t);
constexpr size_t kKnownOptionsEnd = offsetof(emfrender_options, gdi_fallback) + sizeof(int32_t);

// Copies the caller's options into o; false (with the message) when they cannot be read.
bool read_options(const emfrender_options* options, emfrender_options& o, std::string& message) {
    // Zeroing first gives defaults to a null options pointer, and to fields beyond the end of an
    // older caller's shorter struct, which the copy below does not reach.
    o = emfrender_options{};
    if (!options) return true;
    size_t size = options->size;
    if (size < kFirstOptionsEnd) {
        message = "the options' size field is " + std::to_string(size) + ", not sizeof(struct emfrender_options)";
        return false;
    }
    // Fields of a newer header that this library does not know must be left at zero; they
    // may start in what is this version's tail padding.
    const auto* bytes = reinterpret_cast<const unsigned char*>(options);
    // When size is no larger than this struct, the loop starts at its own end and checks nothing.
    for (size_t i = size > sizeof(emfrender_options) ? kKnownOptionsEnd : size; i < size; ++i) {
        if (bytes[i] != 0) {
            message = "the options set fields that this library (version " EMFRENDER_VERSION_STRING ") does not know";
            return false;
        }
    }
    std::memcpy(&o, options, size < sizeof o ? size : sizeof o);
    return true;
}

// Fills r and returns the status code. Any format other than SVG or PNG is written as PDF here, so
// the caller must have checked it with known_format.
int convert(const uint8_t* emf, size_t size, int format, const emfrender_options* options, emfrender_result& r) {
    emfrender_options o;
    if (!read_options(options, o, r.message)) return EMFRENDER_USAGE;
    if (format == EMFRENDER_PNG) {
        // An empty message means the request was accepted.
        r.message = emfrender::check_png_request(o.width, o.height, o.dpi);
        if (!r.message.empty()) return EMFRENDER_USAGE;
    }
    // SVG and PNG are written as the operations are made, so that the scene is never held whole.
    std::unique_ptr<emfrender::SvgStream> svg;
    // scene_options gets only a raw pointer to the stream, which must therefore outlive
    // build_scene. For PDF both stay null, and write_pdf takes the finished scene.
    std::unique_ptr<emfrender::PngStream> png;
    emfrender::Scene scene;
    emfrender::SceneOptions scene_options;
    scene_options.gdi_fallback = o.gdi_fallback != 0;
    if (format == EMFRENDER_SVG) {
        svg = std::make_unique<emfrender::SvgStream>();
        scene_options.sink = svg.get();
    } else if (format == EMFRENDER_PNG) {
        emfrender::PngRequest request;
        request.width = o.width, request.height = o.height, request.dpi = o.dpi;
        request.antialias = o.aliased == 0;
        // The flag is needed because 0 is itself a possible colour value. The colour is split from
        // the highest byte down: 0x11223344 gives 0x11, 0x22, 0x33, 0x44.
        if (o.has_background) {
            uint32_t c = o.background;
            request.background = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        }
        png = emfrender::make_png_stream(request);
        scene_options.sink = png.get();
    }
    emfrender::BuildInfo info = emfrender::build_scene(emfhost::static_module(), std::span<const uint8_t>(emf, size),
                                                       scene, scene_options);
    if (info.status == emfrender::Status::NotEmf) {
        r.message = "the bytes are not an EMF file";
        return EMFRENDER_NOT_EMF;
    }
    if (info.status == emfrender::Status::Failed) {
        r.message = "the module could not convert the file";
        return EMFRENDER_FAILED;
    }
    bool made = true;
    if (svg) {
        r.data = svg->finish(scene);
    } else if (png) {
        // The stream still uses scene.warnings here, so they are moved into the result only
        // afterwards.
        made = png->finish(scene, r.data, r.message, scene.warnings);
    } else {
        made = emfrender::write_pdf(scene, r.data, r.message);
    }
    if (!made) {
        // Drops a partly written picture, so that a failure carries only a message.
        r.data.clear();
        if (r.message.empty()) r.message = "the picture could not be written";
        return EMFRENDER_FAILED;
    }
    r.warnings = std::move(scene.warnings);
    // Errors still comes with a picture and its warnings.
    return info.status == emfrender::Status::Errors ? EMFRENDER_ERRORS : EMFRENDER_OK;
}

bool known_format(int format) {
    return format == EMFRENDER_SVG || format == EMFRENDER_PNG || format == EMFRENDER_PDF;
}

// A malloc'd copy of the bytes with a NUL after them, for the C caller to free.
char* copy_out(const std::string& s) {
    // The extra byte also means that an empty string allocates one byte, so null can only mean
    // that memory ran out.
    auto* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p) {
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\0';
    }
    return p;
}

}  // namespace

extern "C" int emfrender_version(void) { return EMFRENDER_VERSION; }

extern "C" const char* emfrender_version_string(void) { return EMFRENDER_VERSION_STRING; }

// Once the result is allocated it belongs to the caller, even when the code reports failure, so
// that the message can be read; it must then be freed.
extern "C" int emfrender_render(const uint8_t* emf, size_t size, int format, const emfrender_options* options,
                                emfrender_result** result) {
    if (!result) return EMFRENDER_USAGE;
    *result = nullptr;
    auto* r = new (std::nothrow) emfrender_result;
    if (!r) return EMFRENDER_FAILED;
    *result = r;
    try {
        // A null pointer with size 0 passes as empty input; convert then gets the address of a
        // dummy byte with length 0.
        if (!emf && size) {
            r->message = "no input bytes";
            return EMFRENDER_USAGE;
        }
        if (!known_format(format)) {
            r->message = "unknown output format " + std::to_string(format);
            return EMFRENDER_USAGE;
        }
        static const uint8_t kNone = 0;
        return convert(emf ? emf : &kNone, size, format, options, *r);
    } catch (const std::bad_alloc&) {
        // Clearing needs no new memory, so it works here; the caller gets an empty message with
        // the failure code.
        r->data.clear();
        r->warnings.clear();
        r->message.clear();
        return EMFRENDER_FAILED;
    }
}

// An empty picture yields null and size 0. The pointer is borrowed from the result and must not be
// freed.
extern "C" const uint8_t* emfrender_result_data(const emfrender_result* result, size_t* size) {
    bool have = result && !result->data.empty();
    if (size) *size = have ? result->data.size() : 0;
    return have ? reinterpret_cast<const uint8_t*>(result->data.data()) : nullptr;
}

extern "C" size_t emfrender_result_warning_count(const emfrender_result* result) {
    return result ? result->warnings.size() : 0;
}

extern "C" const char* emfrender_result_warning(const emfrender_result* result, size_t i, int64_t* offset) {
    // A warning can itself carry offset -1, so only the null return tells that the index was out
    // of range.
    if (offset) *offset = -1;
    if (!result || i >= result->warnings.size()) return nullptr;
    if (offset) *offset = result->warnings[i].offset;
    return result->warnings[i].text.c_str();
}

extern "C" const char* emfrender_result_message(const emfrender_result* result) {
    return result ? result->message.c_str() : "";
}

extern "C" void emfrender_result_free(emfrender_result* result) { delete result; }

extern "C" int emfrender_convert(const uint8_t* emf, size_t size, int format, const emfrender_options* options,
                                 uint8_t** out, size_t* out_size, char** warnings) {
    // Outputs are reset before any check, so every early return leaves them defined.
    if (out) *out = nullptr;
    if (out_size) *out_size = 0;
    if (warnings) *warnings = nullptr;
    if (!out || !out_size) return EMFRENDER_USAGE;
    emfrender_result* r = nullptr;
    int rc = emfrender_render(emf, size, format, options, &r);
    if (!r) return rc;
    bool made = rc == EMFRENDER_OK || rc == EMFRENDER_ERRORS;
    uint8_t* data = nullptr;
    char* notes = nullptr;
    size_t data_size = made ? r->data.size() : 0;
    try {
        // On failure the text is the message; on success, one line per warning: "a" and "b" give
        // "a\nb\n", and none gives an empty string that still has to be freed.
        std::string text = r->message.empty() ? std::string() : r->message + "\n";
        if (made) {
            text.clear();
            for (const emfrender::Warning& w : r->warnings) text += w.text + "\n";
            data = reinterpret_cast<uint8_t*>(copy_out(r->data));
        }
        if (warnings) notes = copy_out(text);
    } catch (const std::bad_alloc&) {
    }
    emfrender_result_free(r);
    // All or nothing: if a needed copy is missing, including after the exception swallowed above,
    // both are released and the outputs stay null.
    if ((made && !data) || (warnings && !notes)) {
        std::free(data);
        std::free(notes);
        return EMFRENDER_FAILED;
    }
    if (made) {
        *out = data;
        *out_size = data_size;
    }
    // A failed conversion still passes its message out this way, while out stays null.
    if (warnings) *warnings = notes;
    return rc;
}

extern "C" void emfrender_free(void* p) { std::free(p); }

extern "C" void emfrender_release(void) { emfrender::text::release_process_fonts(); }
