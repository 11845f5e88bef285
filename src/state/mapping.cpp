/*
 * Tracks the coordinate state in p.save and turns it into transform lists for the host. Window,
 * viewport and map mode records store their values first and then call mapping_update, which
 * derives p.save.mapping from them. World-transform records write p.save.world and send it through
 * send_world_first. The mapping ratios come from scale_step and the offsets from origin_step, and
 * neither touches the other's fields. Flags equal to EMF_XF_IDENTITY mark a transform as having no
 * effect, which decides whether one or two transforms go out.
 */
#include "state/mapping.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr uint8_t kIsotropic = 7;
constexpr uint8_t kAnisotropic = 8;
constexpr uint32_t kRatioFlags = EMF_XF_M11 | EMF_XF_M22;
constexpr uint32_t kOffsetFlags = EMF_XF_OFFSET_X | EMF_XF_OFFSET_Y;
constexpr uint32_t kWorldFlags = EMF_XF_OFFSET_X | EMF_XF_OFFSET_Y | EMF_XF_M11 | EMF_XF_M22 | EMF_XF_M21 | EMF_XF_M12;
constexpr int32_t kRatioLimit = 32767;

enum : uint32_t { kModifyIdentity = 1, kModifyLeft = 2, kModifyRight = 3 };

// Only these two modes use the extents; in the others the extent and scale records are read and
// then dropped.
bool scaled_mode(const FilterProc& p) { return p.save.map_mode == kIsotropic || p.save.map_mode == kAnisotropic; }

bool same(PointI a, PointI b) { return a.x == b.x && a.y == b.y; }

// The identity marker is replaced, not combined, so that its value never mixes with the bits that
// say which fields are filled.
void add_flags(Transform& t, uint32_t bits) { t.flags = t.flags == EMF_XF_IDENTITY ? bits : (t.flags | bits); }

// The ratio of a viewport extent to a window extent, both brought within 16 bits by
// halving together; the sign ends up in the numerator.
uint32_t extent_ratio(int32_t viewport, int32_t window) {
    uint32_t a = magnitude(viewport);
    uint32_t b = magnitude(window);
    // Halving both sides keeps their proportion while making each fit a signed 16-bit half: 100000
    // to 50000 becomes 50000 to 25000, then 25000 to 12500.
    while (a > uint32_t(kRatioLimit) || b > uint32_t(kRatioLimit)) {
        a /= 2;
        b /= 2;
    }
    int32_t num = viewport < 0 ? -int32_t(a) : int32_t(a);
    int32_t den = window < 0 ? -int32_t(b) : int32_t(b);
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // A window extent of 0, or one halved down to 0, must not become a zero denominator.
    if (den == 0) den = 1;
    return make_ratio(num, den);
}

// Logical units per inch of the fixed GDI mapping modes, such as 1440 for twips; a mode not listed
// counts as one to one.
uint32_t mode_factor(uint8_t mode) {
    switch (mode) {
        case 2: return 254;
        case 3: return 2540;
        case 4: return 100;
        case 5: return 1000;
        case 6: return 1440;
        default: return 1;
    }
}

void scale_step(FilterProc& p) {
    SaveData& s = p.save;
    if (scaled_mode(p)) {
        s.mapping.m11 = extent_ratio(s.viewport_extent.x, s.window_extent.x);
        s.mapping.m22 = extent_ratio(s.viewport_extent.y, s.window_extent.y);
    } else {
        // The high half is 1 and the low half the factor, so mode 5 gives 0x000103E8 on both axes.
        uint32_t ratio = 0x00010000u + mode_factor(s.map_mode);
        s.mapping.m11 = ratio;
        s.mapping.m22 = ratio;
    }
    add_flags(s.mapping, kRatioFlags);
}

void origin_step(FilterProc& p) {
    SaveData& s = p.save;
    s.mapping.origin_x = s.window_origin.x;
    s.mapping.origin_y = s.window_origin.y;
    // The offset is the plain distance between the two origins, without the ratio: viewport 100
    // and window -50 give 150. It wraps instead of overflowing on extreme values.
    s.mapping.offset_x = wrap_sub(s.viewport_origin.x, s.window_origin.x);
    s.mapping.offset_y = wrap_sub(s.viewport_origin.y, s.window_origin.y);
    add_flags(s.mapping, kOffsetFlags);
}

// Sends the world transform alone when the mapping transform is the identity, else both.
void send_world_first(FilterProc& p) {
    if (p.save.mapping.flags == EMF_XF_IDENTITY) {
        emit(p, Item::Transform, TransformList1{1, p.save.world});
    } else {
        emit(p, Item::Transform, TransformList2{2, p.save.world, p.save.mapping});
    }
}

// Extent records: the pair 1 in either field stands for `one`, a 0 in either field is ignored.
void set_extent(FilterProc& p, PointI& target, PointI one, uint32_t type) {
    PointI pair = read_point(p);
    if (!scaled_mode(p)) return;
    // A 1 in one field replaces the whole pair, so (1, 500) becomes `one` in both axes. This test
    // comes first, so (0, 1) is replaced as well and not ignored.
    if (pair.x == 1 || pair.y == 1) {
        pair = one;
    } else if (pair.x == 0 || pair.y == 0) {
        return;
    }
    set_output(p);
    // Compared after the replacement, so a pair that resolves to the present extent sends no new
    // list.
    if (same(pair, target)) return;
    target = pair;
    mapping_update(p, type);
}

void set_origin(FilterProc& p, PointI& target, uint32_t type) {
    PointI pair = read_point(p);
    if (same(pair, target)) return;
    target = pair;
    mapping_update(p, type);
}

// A zero denominator leaves its extent as it is.
void scale_extent(FilterProc& p, PointI& target, uint32_t type) {
    // Braced initialisers are evaluated from left to right, which keeps the four reads in record
    // order; separate function arguments would not guarantee that.
    struct {
        int32_t x_num, x_den, y_num, y_den;
    } f{read_i32(p), read_i32(p), read_i32(p), read_i32(p)};
    if (!scaled_mode(p)) return;
    // Multiplying before dividing keeps the precision: an extent of 200 scaled by 3/2 goes through
    // 600 to 300. The product wraps at 32 bits.
    target.x = div_or(wrap_mul(target.x, f.x_num), f.x_den, target.x);
    target.y = div_or(wrap_mul(target.y, f.y_num), f.y_den, target.y);
    mapping_update(p, type);
    set_output(p);
}

// The XFORM of a world-transform record as a transform record.
Transform read_xform(FilterProc& p) {
    struct {
        uint32_t m11, m12, m21, m22;
        int32_t dx, dy;
    } x{read_float_ratio(p), read_float_ratio(p), read_float_ratio(p),
        read_float_ratio(p), read_float_int(p),   read_float_int(p)};
    Transform t{};
    // All six flags are set whatever the values, so even a unit matrix read from a record no
    // longer counts as the identity.
    t.flags = kWorldFlags;
    t.origin_x = p.save.window_origin.x;
    t.origin_y = p.save.window_origin.y;
    t.offset_x = x.dx;
    t.offset_y = x.dy;
    t.m11 = x.m11;
    t.m22 = x.m22;
    t.m21 = x.m21;
    t.m12 = x.m12;
    return t;
}

struct Fraction {
    int32_t num, den;
};

// d divides n exactly (and the quotient exists in 32 bits, INT32_MIN / -1 wrapping).
bool divides(int32_t n, int32_t d) { return d != 0 && (d == -1 || n % d == 0); }

// One transform record as a 3 by 3 matrix of fractions, filled where its flags carry a value.
struct Matrix {
    Fraction e[3][3];
};

Fraction ratio_fraction(uint32_t r) { return {ratio_num(r), ratio_den(r)}; }

Matrix matrix_of(const Transform& t) {
    // Starts from the unit matrix, so a field whose flag is clear acts as 1 on the diagonal and 0
    // elsewhere, whatever it holds.
    Matrix m{{{{1, 1}, {0, 1}, {0, 1}}, {{0, 1}, {1, 1}, {0, 1}}, {{0, 1}, {0, 1}, {1, 1}}}};
    if (t.flags & EMF_XF_M11) m.e[0][0] = ratio_fraction(t.m11);
    if (t.flags & EMF_XF_M21) m.e[0][1] = ratio_fraction(t.m21);
    if (t.flags & EMF_XF_M12) m.e[1][0] = ratio_fraction(t.m12);
    if (t.flags & EMF_XF_M22) m.e[1][1] = ratio_fraction(t.m22);
    if (t.flags & EMF_XF_OFFSET_X) m.e[2][0] = {t.offset_x, 1};
    if (t.flags & EMF_XF_OFFSET_Y) m.e[2][1] = {t.offset_y, 1};
    return m;
}

// Sum over k of F[i][k] times S[k][j], reduced after every term; all products wrap at 32 bits.
Fraction product_element(const Matrix& f, const Matrix& s, int i, int j) {
    Fraction sum{0, 1};
    for (int k = 0; k < 3; ++k) {
        int32_t pn = wrap_mul(f.e[i][k].num, s.e[k][j].num);
        int32_t qd = wrap_mul(f.e[i][k].den, s.e[k][j].den);
        if (divides(pn, qd)) {
            pn = div_or(pn, qd, pn);
            qd = 1;
        }
        // Adds over a common denominator: a sum of 1/2 and a term of 1/3 give (1*3 + 2*1) / (2*3)
        // = 5/6.
        sum.num = wrap_add(wrap_mul(sum.num, qd), wrap_mul(sum.den, pn));
        sum.den = wrap_mul(sum.den, qd);
        if (sum.den == 0) sum.den = 1;
        if (divides(sum.num, sum.den)) {
            sum.num = div_or(sum.num, sum.den, sum.num);
            sum.den = 1;
        }
        // Brings the sum back to 16-bit size before the next term multiplies it again: 60001/4
        // becomes 30000/2, so low bits can be lost.
        while (magnitude(sum.num) > uint32_t(kRatioLimit) || sum.den > kRatioLimit) {
            sum.num /= 2;
            sum.den /= 2;
        }
        if (sum.den == 0) sum.den = 1;
    }
    return sum;
}

uint32_t ratio_of(Fraction f) { return make_ratio(f.num, f.den); }

}  // namespace

// Both inputs are read through their flags, so these must be set beforehand. The result needs its
// flags set by the caller before it is used or sent.
Transform transform_product(const Transform& first, const Transform& second, PointI origin) {
    Matrix f = matrix_of(first);
    Matrix s = matrix_of(second);
    Transform t{};
    t.m11 = ratio_of(product_element(f, s, 0, 0));
    t.m21 = ratio_of(product_element(f, s, 0, 1));
    t.m12 = ratio_of(product_element(f, s, 1, 0));
    t.m22 = ratio_of(product_element(f, s, 1, 1));
    Fraction dx = product_element(f, s, 2, 0);
    Fraction dy = product_element(f, s, 2, 1);
    // Offsets are whole numbers in a transform record, so the fraction is divided out here, while
    // the other four elements stay ratios.
    t.offset_x = div_or(dx.num, dx.den, dx.num);
    t.offset_y = div_or(dy.num, dy.den, dy.num);
    t.origin_x = origin.x;
    t.origin_y = origin.y;
    return t;
}

void mapping_update(FilterProc& p, uint32_t type) {
    switch (type) {
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETMAPMODE:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: scale_step(p); break;
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTORGEX: origin_step(p); break;
        // A restore can change the extents, the mode and the origins together, so both steps run
        // before the single list is sent.
        case EMR_RESTOREDC:
            scale_step(p);
            origin_step(p);
            break;
        default: break;
    }
    const SaveData& s = p.save;
    if (s.world.flags == EMF_XF_IDENTITY) {
        if (s.mapping.flags == EMF_XF_IDENTITY) return;
        emit(p, Item::Transform, TransformList1{1, s.mapping});
    } else {
        emit(p, Item::Transform, TransformList2{2, s.world, s.mapping});
    }
}

void on_set_window_ext(FilterProc& p) {
    set_extent(p, p.save.window_extent, p.save.viewport_extent, EMR_SETWINDOWEXTEX);
}

void on_set_viewport_ext(FilterProc& p) {
    set_extent(p, p.save.viewport_extent, PointI{frame_width(p), frame_height(p)}, EMR_SETVIEWPORTEXTEX);
}

void on_set_window_org(FilterProc& p) { set_origin(p, p.save.window_origin, EMR_SETWINDOWORGEX); }

void on_set_viewport_org(FilterProc& p) { set_origin(p, p.save.viewport_origin, EMR_SETVIEWPORTORGEX); }

void on_set_map_mode(FilterProc& p) {
    // Stored before the update, because scale_step chooses between extents and a fixed factor by
    // the kept mode.
    p.save.map_mode = uint8_t(read_u32(p));
    mapping_update(p, EMR_SETMAPMODE);
}

void on_scale_viewport_ext(FilterProc& p) { scale_extent(p, p.save.viewport_extent, EMR_SCALEVIEWPORTEXTEX); }

void on_scale_window_ext(FilterProc& p) { scale_extent(p, p.save.window_extent, EMR_SCALEWINDOWEXTEX); }

void on_set_world_transform(FilterProc& p) {
    p.save.world = read_xform(p);
    send_world_first(p);
}

void on_modify_world_transform(FilterProc& p) {
    // The matrix precedes the mode in the record, so it is read even when the mode makes no use of
    // it.
    Transform x = read_xform(p);
    uint32_t mode = read_u32(p);
    Transform& world = p.save.world;
    PointI origin = p.save.window_origin;
    switch (mode) {
        case kModifyIdentity:
            world = Transform{};
            world.m11 = 0x00010001;
            world.m22 = 0x00010001;
            world.m21 = 0x0000FFFF;
            world.m12 = 0x0000FFFF;
            break;
        // The new matrix is applied before the present one here and after it in the right
        // multiply. With an identity world the order makes no difference and the matrix is taken
        // as read.
        case kModifyLeft: world = world.flags == EMF_XF_IDENTITY ? x : transform_product(x, world, origin); break;
        case kModifyRight: world = world.flags == EMF_XF_IDENTITY ? x : transform_product(world, x, origin); break;
        default: return;
    }
    // Needed after every case: the product and the reset leave flags at 0, and without the bits
    // the next multiply would ignore the fields.
    world.flags = kWorldFlags;
    send_world_first(p);
}

}  // namespace emf
