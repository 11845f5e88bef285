#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "render/scene/blend.h"
#include "render/scene/geometry.h"
#include "render/image/image.h"
#include "render/scene/markup.h"
#include "render/scene/number.h"
#include "render/image/gradient.h"
#include "render/render.h"
#include "render/text/text.h"

namespace emfrender {

namespace {

using namespace std::string_view_literals;

constexpr double kCssPxPerMm = 96 / 25.4;

void num(std::string& out, double v, int decimals = 2) {
    char buf[kNumberRoom];
    out.append(buf, size_t(put_number(buf, v, decimals) - buf));
}

void hex_colour(std::string& out, Rgba c) {
    static const char kHex[] = "0123456789abcdef";
    char buf[7] = {'#', kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15], kHex[c.b >> 4], kHex[c.b & 15]};
    out.append(buf, 7);
}

// The text of the path numbers already written, by their bits: a picture's coordinates come
// from a grid of logical units through one transform, so that most of them repeat. A table
// with one entry a slot, as many slots as the scene has points up to 4096; an entry holds at
// most 15 characters and their count.
class NumberCache {
public:
    NumberCache(int decimals, size_t points) : decimals_(decimals >= 2 ? 2 : decimals <= 0 ? 0 : 1) {
        int bits = 4;
        while (bits < 12 && (size_t(1) << bits) < points) ++bits;
        shift_ = 64 - bits;
        entries_.reset(new Entry[size_t(1) << bits]);
        // Every slot starts as the number 0, whose text is "0" at any precision.
        for (size_t k = 0; k < size_t(1) << bits; ++k) {
            Entry& e = entries_[k];
            e.bits = 0;
            std::memset(e.text, 0, sizeof e.text);
            e.text[0] = '0', e.text[15] = 1;
        }
    }
    int decimals() const { return decimals_; }

    // Writes v with D (the cache's decimals) decimals as put_number does; needs 16 bytes
    // beyond kNumberRoom at p.
    template <int D>
    [[gnu::always_inline]] char* put(char* p, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> shift_];
        if (e.bits == bits) {
            std::memcpy(p, e.text, 16);
            return p + e.text[15];
        }
        char* end = put_number_fixed<D>(p, v);
        const auto n = size_t(end - p);
        if (n <= 15) {
            e.bits = bits;
            std::memcpy(e.text, p, n);
            e.text[15] = char(n);
        }
        return end;
    }

private:
    struct Entry {
        uint64_t bits;
        char text[16];
    };
    int decimals_;
    int shift_ = 60;
    std::unique_ptr<Entry[]> entries_;
};

// Path numbers with D decimals, through the cache.
template <int D>
struct PathNumbers {
    NumberCache& cache;
    [[gnu::always_inline]] char* put(char* p, double v) const { return cache.put<D>(p, v); }
};

template <class Numbers>
void path_data_with(std::string& out, const Path& p, Numbers numbers) {
    // Written through a small buffer: a path may hold many thousands of numbers.
    char buf[1024];
    char* w = buf;
    char* const full = buf + sizeof buf - 3 * 60;
    size_t k = 0;
    const size_t n = p.points.size();
    const PointD* const points = p.points.data();
    for (Verb v : p.verbs) {
        if (w > full) out.append(buf, size_t(w - buf)), w = buf;
        switch (v) {
        case Verb::Move:
        case Verb::Line:
            if (k >= n) break;
            *w++ = v == Verb::Move ? 'M' : 'L';
            w = numbers.put(w, points[k].x);
            *w++ = ' ';
            w = numbers.put(w, points[k].y);
            ++k;
            break;
        case Verb::Cubic:
            if (k + 3 > n) break;
            *w++ = 'C';
            for (int i = 0; i < 3; ++i, ++k) {
                if (i) *w++ = ' ';
                w = numbers.put(w, points[k].x);
                *w++ = ' ';
                w = numbers.put(w, points[k].y);
            }
            break;
        case Verb::Close: *w++ = 'Z'; break;
        }
    }
    out.append(buf, size_t(w - buf));
}

// The path's data with the cache's decimals.
void path_data(std::string& out, const Path& p, NumberCache& numbers) {
    if (numbers.decimals() == 2) return path_data_with(out, p, PathNumbers<2>{numbers});
    if (numbers.decimals() == 1) return path_data_with(out, p, PathNumbers<1>{numbers});
    path_data_with(out, p, PathNumbers<0>{numbers});
}

// Text inside an XML comment, which may hold no "--" and is shown as plain text: hyphens
// as references, control characters other than the line break as spaces.
void append_comment_text(std::string& out, const std::string& s) {
    for (char ch : s) {
        switch (ch) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '-': out += "&#45;"; break;
        default: out += (uint8_t(ch) < 0x20 && ch != '\n') ? ' ' : ch;
        }
    }
}

// Path coordinates to a ten-thousandth of the frame or finer.
int decimals_of(const Scene& s) {
    double side = std::max(s.frame_w, s.frame_h);
    return side >= 20000 ? 0 : side >= 2000 ? 1 : 2;
}

class SvgWriter {
public:
    // `points`: how many points the scene's paths hold.
    SvgWriter(const Scene& s, std::string& out, size_t points) : s_(s), out_(out), numbers_(decimals_of(s), points) {
        double css_px = s.width_mm > 0 && s.frame_w > 0 ? s.width_mm * kCssPxPerMm / s.frame_w : 1;
        tile_unit_ = s.tiles_in_pixels && css_px < 1 ? 1 / css_px : 1;
        // A hairline is one pixel wide: a browser draws it so through vector-effect at any size;
        // a viewer without vector-effect draws this width in device units, one pixel at the
        // natural size and at the usual 800 pixels of the long side, thinner when larger.
        double natural = std::max(s.frame_w, s.frame_h) * (css_px > 0 ? css_px : 1);
        hairline_ = std::max(s.frame_w, s.frame_h) / std::max(800.0, natural);
        if (!(hairline_ > 0) || !std::isfinite(hairline_)) hairline_ = 1;
        decimals_ = decimals_of(s);
    }

    // Everything before the first operation: the document element, the hairline style when
    // a shape has a hairline, the warnings, and the white surface under blended drawing.
    void head(std::string& out, const SvgOptions& o, bool hairlines, bool blends) {
        double wmm = s_.width_mm > 0 ? s_.width_mm : s_.frame_w * 25.4 / 96;
        double hmm = s_.height_mm > 0 ? s_.height_mm : s_.frame_h * 25.4 / 96;
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"";
        num3(out, wmm), out += "mm\" height=\"", num3(out, hmm), out += "mm\" viewBox=\"";
        num(out, s_.frame_x), out += ' ', num(out, s_.frame_y), out += ' ', num(out, s_.frame_w), out += ' ';
        num(out, s_.frame_h);
        out += "\" preserveAspectRatio=\"none\">\n";
        if (hairlines) {
            out += "<style>@supports (vector-effect:non-scaling-stroke){.hl,.hl2{vector-effect:non-scaling-stroke;"
                   "stroke-width:1px}.hl2{stroke-width:2px}}</style>\n";
        }
        if (o.warnings_comment && !s_.warnings.empty()) {
            out += "<!-- warnings:\n";
            for (const Warning& w : s_.warnings) append_comment_text(out, w.text), out += '\n';
            out += "-->\n";
        }
        // Blended drawing mixes with the white surface it is drawn on, as in the PNG, and not
        // with the transparency of a document's backdrop.
        if (blends) {
            out += "<rect x=\"", num(out, s_.frame_x), out += "\" y=\"", num(out, s_.frame_y);
            out += "\" width=\"", num(out, s_.frame_w), out += "\" height=\"", num(out, s_.frame_h);
            out += "\" fill=\"#ffffff\"/>\n";
        }
    }

    // Operations [from, to) of the scene, skipping hidden ones.
    void body(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const Op& op = s_.ops[i];
            if (op.hidden) continue;
            // A clipped group is drawn apart from the page before it is put on it: what mixes
            // with the page carries its own clip instead.
            const bool blended = op.blend != Blend::Normal || op.rop2 != kRop2Copy;
            blends_ = blends_ || blended;
            const int32_t clip = op.clip >= 0 && size_t(op.clip) < s_.clips.size() ? op.clip : -1;
            clip_attr_.clear();
            if (clip >= 0 && blended) {
                define_clip(clip);
                clip_attr_ = " clip-path=\"url(#c" + std::to_string(clip) + ")\"";
            }
            const int32_t group = blended ? -1 : clip;
            if (group != open_clip_) {
                if (open_clip_ >= 0) out_ += "</g>\n";
                open_clip_ = -1;
                if (group >= 0) {
                    define_clip(group);
                    out_ += "<g clip-path=\"url(#c", out_ += std::to_string(group), out_ += ")\">\n";
                    open_clip_ = group;
                }
            }
            switch (op.kind) {
            case OpKind::Shape:
                if (op.index >= s_.shapes.first() && op.index < s_.shapes.size())
                    shape_with_rop2(s_.shapes[op.index], op.rop2, op.blend);
                break;
            case OpKind::Text:
                if (op.index >= s_.texts.first() && op.index < s_.texts.size()) text_run(s_.texts[op.index]);
                break;
            case OpKind::Image:
                if (op.index >= s_.placed.first() && op.index < s_.placed.size())
                    image::write_svg(out_, s_.placed[op.index], s_, clip_attr_, op.blend, &pngs_);
                break;
            }
        }
    }

    // What follows the last operation.
    void tail(std::string& out) {
        if (open_clip_ >= 0) out += "</g>\n";
        open_clip_ = -1;
        out += "</svg>\n";
    }

    // Whether an operation written so far is blended.
    bool blends() const { return blends_; }

    bool has_hairlines() const {
        return std::any_of(s_.shapes.begin(), s_.shapes.end(), [](const ShapeOp& sh) { return hairline(sh); });
    }

    static bool hairline(const ShapeOp& sh) { return sh.stroke.paint.kind != PaintKind::None && sh.stroke.width <= 0; }

private:
    static void num3(std::string& out, double v) {
        char buf[32];
        out.append(buf, put_fixed_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0, 3));
    }

    void define_clip(int32_t c) {
        // Parents first; a clip refers only to clips made before it.
        if (clip_done_.size() < s_.clips.size()) clip_done_.resize(s_.clips.size(), false);
        int32_t parent = s_.clips[size_t(c)].parent;
        if (parent >= 0 && parent < c && !clip_done_[size_t(parent)]) define_clip(parent);
        if (clip_done_[size_t(c)]) return;
        clip_done_[size_t(c)] = true;
        const ClipPath& cp = s_.clips[size_t(c)];
        out_ += "<clipPath id=\"c", out_ += std::to_string(c), out_ += '"';
        if (parent >= 0 && parent < c) out_ += " clip-path=\"url(#c", out_ += std::to_string(parent), out_ += ")\"";
        out_ += "><path d=\"";
        path_data(out_, cp.path, numbers_);
        out_ += '"';
        if (cp.rule == FillRule::EvenOdd) out_ += " clip-rule=\"evenodd\"";
        out_ += "/></clipPath>\n";
    }

    // The id of a gradient's shading, defined on first use; empty when it cannot be drawn.
    // Triangles have no SVG form every viewer draws: their shading is an image of them, at
    // most 512 pixels a side and at least as fine as the device.
    std::string gradient(const Paint& p) {
        if (p.gradient < 0 || size_t(p.gradient) >= s_.gradients.size()) return {};
        auto it = gradients_.find(p.gradient);
        if (it != gradients_.end()) return it->second;
        const Gradient& g = s_.gradients[size_t(p.gradient)];
        std::string id = "g" + std::to_string(gradients_.size());
        auto stop = [this](double at, Rgba c) {
            out_ += "<stop offset=\"", num(out_, at), out_ += "\" stop-color=\"", hex_colour(out_, c), out_ += "\"/>";
        };
        if (g.kind == Gradient::Kind::Linear) {
            out_ += "<linearGradient id=\"", out_ += id, out_ += "\" gradientUnits=\"userSpaceOnUse\" x1=\"";
            num(out_, g.from.at.x, 4), out_ += "\" y1=\"", num(out_, g.from.at.y, 4), out_ += "\" x2=\"";
            num(out_, g.to.at.x, 4), out_ += "\" y2=\"", num(out_, g.to.at.y, 4), out_ += "\">";
            stop(0, g.from.colour), stop(1, g.to.colour);
            out_ += "</linearGradient>\n";
        } else {
            BoxD b{};
            for (size_t i = 0; i < g.corners.size(); ++i) {
                const PointD q = g.corners[i].at;
                if (i == 0) b = {q.x, q.y, q.x, q.y};
                b = {std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x), std::max(b.bottom, q.y)};
            }
            const double bw = b.right - b.left, bh = b.bottom - b.top;
            const double k = std::min(1.0, 512 / std::max(bw, bh));
            if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw + bh)) return gradients_[p.gradient] = std::string();
            const int w = std::max(1, int(std::ceil(bw * k))), h = std::max(1, int(std::ceil(bh * k)));
            const std::string* png = shading(g, b, w, h);
            if (!png) return gradients_[p.gradient] = std::string();
            out_ += "<pattern id=\"", out_ += id, out_ += "\" patternUnits=\"userSpaceOnUse\" x=\"";
            num(out_, b.left), out_ += "\" y=\"", num(out_, b.top), out_ += "\" width=\"", num(out_, bw);
            // The tile's content has its origin at the tile's corner.
            out_ += "\" height=\"", num(out_, bh), out_ += "\"><image width=\"", num(out_, bw);
            out_ += "\" height=\"", num(out_, bh);
            out_ += "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
            append_base64(out_, *png);
            out_ += "\"/></pattern>\n";
        }
        return gradients_[p.gradient] = id;
    }

    // The PNG of triangles' shading over box b as a w x h image, null when it cannot be
    // drawn. A picture often fills the same shape with the same shading again: each is
    // drawn once (the last 64 kept, at most kShadingBytes of them, by their exact corners,
    // colours and image size).
    const std::string* shading(const Gradient& g, const BoxD& b, int w, int h) {
        std::string key;
        auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
        put(b.left), put(b.top), put(b.right), put(b.bottom), put(w), put(h);
        for (const Gradient::Corner& c : g.corners) {
            put(c.at.x), put(c.at.y);
            const uint8_t rgba[4] = {c.colour.r, c.colour.g, c.colour.b, c.colour.a};
            put(rgba);
        }
        for (auto it = shadings_.rbegin(); it != shadings_.rend(); ++it)
            if (it->first == key) return &it->second;
        Image img;
        if (!image::rasterise_gradient(g, b.left, b.top, b.right - b.left, b.bottom - b.top, w, h, img)) return nullptr;
        std::string png = pngs_.png(img);
        const size_t size = key.size() + png.size();
        while (!shadings_.empty() && (shadings_.size() >= 64 || shading_bytes_ + size > kShadingBytes)) {
            shading_bytes_ -= shadings_.front().first.size() + shadings_.front().second.size();
            shadings_.erase(shadings_.begin());
        }
        shading_bytes_ += size;
        shadings_.emplace_back(std::move(key), std::move(png));
        return &shadings_.back().second;
    }

    // The id of a fill pattern, defined on first use; empty when it cannot be drawn.
    std::string pattern(const Paint& p) {
        if (p.kind == PaintKind::Gradient) return gradient(p);
        if (p.kind == PaintKind::Hatch) {
            auto key = std::make_tuple(int(p.hatch), p.colour.r, p.colour.g, p.colour.b, p.background.r,
                                       p.background.g, p.background.b, p.background.a);
            auto it = hatches_.find(key);
            if (it != hatches_.end()) return it->second;
            std::string id = "h" + std::to_string(hatches_.size());
            hatches_.emplace(key, id);
            double u = tile_unit_, t = 8 * u;
            out_ += "<pattern id=\"", out_ += id, out_ += "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"";
            num(out_, t), out_ += "\" height=\"", num(out_, t), out_ += "\">";
            if (p.background.a) {
                out_ += "<rect width=\"", num(out_, t), out_ += "\" height=\"", num(out_, t), out_ += "\" fill=\"";
                hex_colour(out_, p.background), out_ += "\"/>";
            }
            out_ += "<path fill=\"none\" stroke=\"", hex_colour(out_, p.colour), out_ += "\" stroke-width=\"";
            num(out_, u), out_ += "\" d=\"";
            double h = 3.5 * u;
            HatchLines lines = hatch_lines(p.hatch);
            if (lines.horizontal) out_ += "M0 ", num(out_, h), out_ += 'H', num(out_, t);
            if (lines.vertical) out_ += 'M', num(out_, h), out_ += " 0V", num(out_, t);
            if (lines.forward) out_ += "M0 0L", num(out_, t), out_ += ' ', num(out_, t);
            if (lines.backward) out_ += "M0 ", num(out_, t), out_ += 'L', num(out_, t), out_ += " 0";
            out_ += "\"/></pattern>\n";
            return id;
        }
        if (p.kind == PaintKind::Pattern && p.image >= 0 && size_t(p.image) < s_.images.size()) {
            auto it = tiles_.find(p.image);
            if (it != tiles_.end()) return it->second;
            const Image& img = s_.images[size_t(p.image)];
            const std::string& png = image::png_of(img);
            if (img.width <= 0 || img.height <= 0 || png.empty()) return {};
            std::string id = "p" + std::to_string(tiles_.size());
            tiles_.emplace(p.image, id);
            double w = img.width * tile_unit_, h = img.height * tile_unit_;
            out_ += "<pattern id=\"", out_ += id, out_ += "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"";
            num(out_, w), out_ += "\" height=\"", num(out_, h), out_ += "\"><image width=\"", num(out_, w);
            out_ += "\" height=\"", num(out_, h), out_ += "\" preserveAspectRatio=\"none\" ";
            out_ += "style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,";
            append_base64(out_, png);
            out_ += "\"/></pattern>\n";
            return id;
        }
        return {};
    }

    void paint_attr(std::string_view name, const Paint& p) {
        out_ += ' ', out_ += name, out_ += "=\""sv;
        if (p.kind == PaintKind::Solid) {
            hex_colour(out_, p.colour);
        } else if (p.kind == PaintKind::Hatch || p.kind == PaintKind::Pattern || p.kind == PaintKind::Gradient) {
            std::string id = pattern(p);
            if (id.empty()) out_ += "none"sv;
            else out_ += "url(#"sv, out_ += id, out_ += ')';
        } else {
            out_ += "none"sv;
        }
        out_ += '"';
        if (p.kind == PaintKind::Solid && p.colour.a != 255) {
            out_ += ' ', out_ += name, out_ += "-opacity=\""sv, num(out_, p.colour.a / 255.0), out_ += '"';
        }
    }

    // A raster operation other than copy: the area, then the outline, each in its blend steps.
    void shape_with_rop2(const ShapeOp& sh, uint8_t rop2, Blend blend) {
        if (rop2 == kRop2Copy) return shape(sh, blend);
        Rop2Step steps[2];
        const int n = rop2_steps(rop2, steps);
        ShapeOp part;
        for (bool outline : {false, true})
            for (int i = 0; i < n; ++i)
                if (rop2_part(sh, outline, steps[i].colour, part)) shape(part, steps[i].blend);
    }

    void shape(const ShapeOp& sh, Blend blend) {
        // Patterns are defined before the element that uses them.
        if (sh.fill.kind == PaintKind::Hatch || sh.fill.kind == PaintKind::Pattern ||
            sh.fill.kind == PaintKind::Gradient)
            pattern(sh.fill);
        const Stroke& st = sh.stroke;
        bool stroked = st.paint.kind == PaintKind::Solid;
        // A hairline outline of a box shape lies inside its area, as a device draws it and as
        // the PNG shows it, at any scale: the box's own area clips an outline of twice the
        // width, so that a box thinner than two pixels is covered and not widened.
        if (stroked && sh.outline_inside && st.width < 1) {
            if (sh.fill.kind != PaintKind::None) element(sh.path, sh.fill, sh.rule, nullptr, blend);
            std::string id = "b" + std::to_string(box_clips_++);
            // Inside the op's own clip too, when it carries one.
            out_ += "<clipPath id=\"", out_ += id, out_ += '"', out_ += clip_attr_, out_ += "><path d=\"";
            path_data(out_, sh.path, numbers_);
            out_ += '"';
            if (sh.rule == FillRule::EvenOdd) out_ += " clip-rule=\"evenodd\"";
            out_ += "/></clipPath>\n";
            element(sh.path, Paint{}, sh.rule, &st, blend, id);
            return;
        }
        element(sh.path, sh.fill, sh.rule, stroked ? &st : nullptr, blend);
    }

    void text_run(const TextOp& run) {
        if (!run.outlined_in_svg || !s_.fonts) return text::write_svg(out_, run, "");
        if (!glyphs_) glyphs_ = std::make_unique<text::SvgGlyphs>(*s_.fonts);
        text::write_svg(out_, run, "", *glyphs_);
    }

    // `own_clip`: the id of a clip of the element's own (a hairline drawn twice as wide under it).
    void element(const Path& path, const Paint& fill, FillRule rule, const Stroke* stroke, Blend blend,
                 const std::string& own_clip = {}) {
        out_ += "<path d=\""sv;
        path_data(out_, path, numbers_);
        out_ += '"';
        paint_attr("fill"sv, fill);
        if (fill.kind != PaintKind::None && rule == FillRule::EvenOdd) out_ += " fill-rule=\"evenodd\""sv;
        if (stroke) {
            const Stroke& st = *stroke;
            paint_attr("stroke"sv, st.paint);
            out_ += " stroke-width=\""sv;
            if (st.width > 0) num(out_, st.width);
            else num(out_, own_clip.empty() ? hairline_ : 2 * hairline_, 4);
            out_ += '"';
            if (st.width <= 0) out_ += own_clip.empty() ? " class=\"hl\""sv : " class=\"hl2\""sv;
            out_ += st.cap == LineCap::Round    ? " stroke-linecap=\"round\""sv
                    : st.cap == LineCap::Square ? " stroke-linecap=\"square\""sv
                                                : ""sv;
            out_ += st.join == LineJoin::Round   ? " stroke-linejoin=\"round\""sv
                    : st.join == LineJoin::Bevel ? " stroke-linejoin=\"bevel\""sv
                                                 : ""sv;
            if (!st.dashes.empty() && dashes_drawable(st.dashes, outline_length(path))) {
                out_ += " stroke-dasharray=\""sv;
                for (size_t i = 0; i < st.dashes.size(); ++i) {
                    if (i) out_ += ' ';
                    num(out_, st.dashes[i]);
                }
                out_ += '"';
            }
        }
        if (!own_clip.empty()) out_ += " clip-path=\"url(#"sv, out_ += own_clip, out_ += ")\""sv;
        else out_ += clip_attr_;
        if (const char* b = css_blend_mode(blend)) out_ += " style=\"mix-blend-mode:"sv, out_ += b, out_ += '"';
        out_ += "/>\n"sv;
    }

    const Scene& s_;
    std::string& out_;
    double tile_unit_ = 1;
    // The width of a hairline in device units where vector-effect is not drawn.
    double hairline_ = 1;
    uint32_t box_clips_ = 0;
    int decimals_ = 2;
    NumberCache numbers_;
    // The clip of the op being written when it carries its own (` clip-path="..."`), else empty.
    std::string clip_attr_;
    std::vector<bool> clip_done_;
    std::map<std::tuple<int, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>, std::string> hatches_;
    std::map<int32_t, std::string> tiles_;
    std::map<int32_t, std::string> gradients_;
    // The glyph outlines of runs in fonts no viewer has, made on first use.
    std::unique_ptr<text::SvgGlyphs> glyphs_;
    // The bitmaps encoded so far, by their pixels, and the shadings drawn as images.
    image::PngCache pngs_;
    static constexpr size_t kShadingBytes = size_t(8) << 20;
    std::vector<std::pair<std::string, std::string>> shadings_;
    size_t shading_bytes_ = 0;
    // The clip group open after the operations written so far, -1 when none.
    int32_t open_clip_ = -1;
    bool blends_ = false;
};

}  // namespace

std::string write_svg(const Scene& scene, const SvgOptions& options) {
    std::string out;
    size_t points = 0;
    for (const ShapeOp& sh : scene.shapes) points += sh.path.points.size();
    for (const ClipPath& c : scene.clips) points += c.path.points.size();
    out.reserve(1024 + scene.ops.size() * 160 + points * 16);
    SvgWriter w(scene, out, points);
    const bool blends = std::any_of(scene.ops.begin(), scene.ops.end(), [](const Op& op) {
        return !op.hidden && (op.blend != Blend::Normal || op.rop2 != kRop2Copy);
    });
    w.head(out, options, w.has_hairlines(), blends);
    w.body(scene.ops.first(), scene.ops.size());
    w.tail(out);
    return out;
}

struct SvgStream::Writer {
    std::string body;
    std::unique_ptr<SvgWriter> svg;
    bool hairlines = false;
};

SvgStream::SvgStream(std::function<bool(std::string_view)> spill, size_t keep)
    : w_(std::make_unique<Writer>()), spill_(std::move(spill)), keep_(keep) {
    // Room for the body held, and for what one range of operations adds beyond it, once:
    // a string that grows past its room doubles it.
    if (spill_) w_->body.reserve(keep_ + keep_ / 2);
}

SvgStream::~SvgStream() = default;

void SvgStream::take(const Scene& scene, size_t from, size_t to) {
    if (!w_->svg) {
        // The table of path numbers for the points of a few ranges like the first: how many
        // are to come is not known (its size changes no byte written, only how often a
        // number is found in it).
        size_t points = 0;
        for (size_t i = from; i < to; ++i) {
            const Op& op = scene.ops[i];
            if (op.kind == OpKind::Shape && op.index >= scene.shapes.first() && op.index < scene.shapes.size())
                points += scene.shapes[op.index].path.points.size();
        }
        w_->svg = std::make_unique<SvgWriter>(scene, w_->body, 4 * points);
    }
    // Every shape counts for the hairline style, hidden ones too, as in a whole scene.
    for (size_t i = from; i < to && !w_->hairlines; ++i) {
        const Op& op = scene.ops[i];
        if (op.kind == OpKind::Shape && op.index >= scene.shapes.first() && op.index < scene.shapes.size())
            w_->hairlines = SvgWriter::hairline(scene.shapes[op.index]);
    }
    w_->svg->body(from, to);
    if (spill_ && !spill_failed_ && w_->body.size() > keep_) {
        spill_failed_ = !spill_(w_->body);
        w_->body.clear();
    }
}

void SvgStream::finish(const Scene& scene, const SvgOptions& options, std::string& head, std::string& rest) {
    if (!w_->svg) w_->svg = std::make_unique<SvgWriter>(scene, w_->body, 0);
    head.clear();
    w_->svg->head(head, options, w_->hairlines, w_->svg->blends());
    w_->svg->tail(w_->body);
    rest = std::move(w_->body);
    w_->body.clear();
}

std::string SvgStream::finish(const Scene& scene, const SvgOptions& options) {
    std::string head, rest;
    finish(scene, options, head, rest);
    rest.insert(0, head);
    return rest;
}

}  // namespace emfrender
