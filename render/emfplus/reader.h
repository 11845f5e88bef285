#pragma once
// The EMF+ front end: reads the GDI+ records that ride in a file's comments and draws them into
// the same scene as the GDI interpreter, and says which of the file's GDI drawing is shown.
//
// Which picture is drawn: GDI drawing before the first EMF+ record is shown; once a stream has
// shown its header, its EMF+ records are drawn and its GDI records only between a GetDC record
// and the next EMF+ record. A stream that cannot be followed hands the drawing back to the GDI
// records from that point, with a warning. With `gdi_fallback` the EMF+ records are passed over
// and the whole GDI drawing is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/scene/scene.h"

namespace emfrender::emfplus {

struct ReaderOptions {
    // Draw the GDI records of a dual file rather than its EMF+ records.
    bool gdi_fallback = false;
    // Draws an embedded EMF file into a scene of its own (the renderer itself, a level deeper);
    // empty, or returning false, leaves embedded metafiles undrawn.
    std::function<bool(const std::vector<uint8_t>& emf, Scene& out)> draw_metafile;
};

#ifndef EMFRENDER_NO_EMFPLUS
class Reader {
public:
    Reader(Scene& scene, ReaderOptions options = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The EMF+ records of one comment (the bytes after its "EMF+" signature), whole, and the
    // file offset of the comment record.
    void on_records(const uint8_t* records, size_t size, int64_t offset);
    // The extended items that carry a comment's records in pieces (begin, data, end); true
    // when the item was one of them.
    bool on_item(uint16_t code, uint16_t size, const uint8_t* payload);
    // Whether GDI drawing is shown now (before the next EMF+ record).
    bool draw_gdi() const;
    // Whether the file has shown EMF+ records at all.
    bool seen_emfplus() const;
    // Ends the stream: counts what was approximated.
    void finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};
#else
// The build without the EMF+ reader (the browser's, which has neither its clipping nor its
// shaping library) draws every file from its GDI records, as gdi_fallback does.
class Reader {
public:
    Reader(Scene&, ReaderOptions = {}) {}
    void on_records(const uint8_t*, size_t, int64_t) {}
    bool on_item(uint16_t, uint16_t, const uint8_t*) { return false; }
    bool draw_gdi() const { return true; }
    bool seen_emfplus() const { return false; }
    void finish() {}
};
#endif

}  // namespace emfrender::emfplus
