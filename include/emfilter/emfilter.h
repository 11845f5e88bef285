/* emfilter: Enhanced Metafile import filter module.
 *
 * The binary interface between a host document engine and libemfilter.so:
 * the host file object, the entry points in the order a host calls them, the
 * host output routines with their IDs and C types, and every code the filter
 * passes to the host (statuses, errors, drawing items, attributes, record
 * types). Usable from C and from C++. All integers are little-endian on the
 * wire; every routine is extern "C".
 */
#ifndef EMFILTER_EMFILTER_H
#define EMFILTER_EMFILTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types --------------------------------------------------------------- */

typedef struct FilterProc FilterProc; /* per-document state, opaque to the host */
typedef struct InputBlock InputBlock; /* buffered input, opaque to the host */
typedef void (*VwProc)(void);         /* generic routine address */

/* The host's file object: nine routine addresses stored inline, then host data. */
typedef struct HostFile {
    VwProc ops[9];
} HostFile;

/* Positions in HostFile.ops. */
enum {
    EMF_FILE_OP_CLOSE = 0,
    EMF_FILE_OP_READ = 1,
    EMF_FILE_OP_SEEK = 3,
    EMF_FILE_OP_TELL = 4,
    EMF_FILE_OP_INFO = 5,
    EMF_FILE_OP_SIX = 6,
    EMF_FILE_OP_SEEK64 = 7,
    EMF_FILE_OP_TELL64 = 8
};

/* ops[1]: read up to wanted bytes; 0 on success. */
typedef int32_t (*HostRead)(HostFile* file, void* buf, uint32_t wanted, uint32_t* delivered);
/* ops[3]: seek from the start of the file (mode 0); 0 on success. */
typedef int32_t (*HostSeek)(HostFile* file, uint32_t mode, uint32_t pos);
/* ops[4]: current position. */
typedef int32_t (*HostTell)(HostFile* file, uint32_t* pos);
/* ops[5]: information query; (24, 0) answering 0 allows the 64-bit pair. */
typedef int32_t (*HostInfo)(HostFile* file, uint32_t what, uint32_t arg);
/* ops[7]: 64-bit seek from the start of the file; may be null. */
typedef int32_t (*HostSeek64)(HostFile* file, uint32_t mode, int64_t pos);
/* ops[8]: 64-bit current position; may be null. */
typedef int32_t (*HostTell64)(HostFile* file, int64_t* pos);

/* The information query code that asks whether the 64-bit pair may be used. */
#define EMF_FILE_INFO_64BIT 24u

/* Sizes of the records the host passes or receives. */
#define EMF_SAVEDATA_SIZE 252u
#define EMF_FILEINFO_SIZE 50u
#define EMF_GRAPHIC_HEADER_SIZE 48u
#define EMF_PATTERN_BLOCK_SIZE 40u
#define EMF_PATTERN_DESC_SIZE 1208u
#define EMF_IMAGE_DESC_SIZE 196u
#define EMF_IMAGE_TAIL_SIZE 32u
#define EMF_PLACEMENT_SIZE 188u
#define EMF_ROUTINE_TABLE_SIZE 36u

/* ---- Statuses and error codes --------------------------------------------- */

/* Entry-point results. */
#define EMF_STATUS_OK 0u
#define EMF_STATUS_NOT_EMF 9u
#define EMF_STATUS_NO_MEMORY 13u

/* Codes passed to host routine 20, the error exit. */
#define EMF_ERROR_BAD_DATA 9u
#define EMF_ERROR_NO_BUFFER 30u
#define EMF_ERROR_NO_MEMORY 461u

/* Embedded image stream results. */
#define EMF_STREAM_OK 0
#define EMF_STREAM_OUT_OF_RANGE (-8)
#define EMF_STREAM_NO_INFO (-7)

/* ---- Host routine IDs and C types --------------------------------------- */
/* Every routine receives the user pair of VwSetUser as its last two arguments. */

#define EMF_RTN_CHAR 1            /* one character of a text run */
#define EMF_RTN_TEXT_CODE 2       /* a control code in a text run */
#define EMF_RTN_BREAK 5           /* may the read stop here? */
#define EMF_RTN_SECTION 18        /* announces the section */
#define EMF_RTN_ERROR 20          /* the error exit; may leave by longjmp */
#define EMF_RTN_PALETTE_BEGIN 27  /* start of the grey palette */
#define EMF_RTN_PALETTE_ENTRY 28  /* one palette entry */
#define EMF_RTN_PALETTE_END 29    /* end of the grey palette */
#define EMF_RTN_FONT_FACE 32      /* font family code and face name */
#define EMF_RTN_GRAPHIC_HEADER 37 /* the 48-byte graphic header */
#define EMF_RTN_ITEM 38           /* a drawing item */
#define EMF_RTN_ATTR 39           /* a drawing attribute */
#define EMF_RTN_PATTERN_DESC 44   /* 1208-byte image description of a pattern brush */
#define EMF_RTN_IMAGE_DESC 45     /* 196-byte image description of a bitmap */
#define EMF_RTN_IMAGE_BEGIN 49    /* an embedded image starts */
#define EMF_RTN_IMAGE_END 50      /* an embedded image ends */
#define EMF_RTN_IMAGE_PLACE 75    /* placement of an embedded image */
#define EMF_RTN_CHARSET 90        /* character-set code of the text that follows */
#define EMF_RTN_PATTERN 91        /* registers a monochrome pattern, answers its id */
#define EMF_RTN_IMAGE_TAIL 96     /* the host fills the tail of the image description */
#define EMF_RTN_TAGGED 99         /* a tagged value pair */
#define EMF_RTN_FONT_STYLE 141    /* a font style switch */

#define EMF_RTN_FIRST_ID 1
#define EMF_RTN_LAST_ID 144
#define EMF_RTN_SLOTS 144

typedef void (*EmfRtnChar)(uint16_t ch, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnTextCode)(uint16_t code, uint64_t user1, uint64_t user2);
typedef int32_t (*EmfRtnBreak)(uint16_t code, uint32_t zero, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnSection)(uint32_t a, uint32_t b, uint32_t c, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnError)(uint32_t error, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnPaletteBegin)(uint64_t user1, uint64_t user2);
typedef void (*EmfRtnPaletteEntry)(uint32_t r, uint32_t g, uint32_t b, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnPaletteEnd)(uint64_t user1, uint64_t user2);
typedef void (*EmfRtnFontFace)(uint16_t family, const char* face, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnGraphicHeader)(const void* header48, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnItem)(uint16_t code, uint16_t size, const void* payload, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnAttr)(uint16_t code, uint16_t size, const void* payload, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnPatternDesc)(const void* desc1208, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnImageDesc)(const void* desc196, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnImageBegin)(uint32_t kind, uint32_t number, uint32_t zero, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnImageEnd)(uint32_t kind, uint32_t number, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnImagePlace)(uint32_t zero, uint32_t number, const void* placement188, uint64_t user1,
                                 uint64_t user2);
typedef void (*EmfRtnCharset)(uint32_t charset, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnPattern)(uint32_t a, uint32_t b, uint32_t c, const void* block40, uint32_t* id, uint64_t user1,
                              uint64_t user2);
typedef void (*EmfRtnImageTail)(void* tail32, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnTagged)(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2, uint64_t user1, uint64_t user2);
typedef void (*EmfRtnFontStyle)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint64_t user1, uint64_t user2);

/* Questions of host routine 5. */
#define EMF_BREAK_RECORD 10u
#define EMF_BREAK_EOF 2u

/* Control codes of host routine 2. */
#define EMF_TEXT_TAB 1u
#define EMF_TEXT_LINE_BREAK 5u
#define EMF_TEXT_END_RUN 14u

/* Image kinds of host routines 49 and 50. */
#define EMF_IMAGE_BITMAP 0xA0090000u
#define EMF_IMAGE_PATTERN 0xA0150000u

/* ---- Drawing items (host routine 38) ------------------------------------ */

#define EMF_ITEM_STOCK_PEN 0x101u
#define EMF_ITEM_TRANSFORM 0x109u
#define EMF_ITEM_ARC 0x300u
#define EMF_ITEM_CHORD 0x301u
#define EMF_ITEM_ELLIPSE 0x303u
#define EMF_ITEM_FLOOD_FILL 0x304u
#define EMF_ITEM_LINE 0x305u
#define EMF_ITEM_PIE 0x306u
#define EMF_ITEM_POINTS_BEGIN 0x307u
#define EMF_ITEM_POINTS_END 0x308u
#define EMF_ITEM_RECTANGLE 0x309u
#define EMF_ITEM_GROUP_BEGIN 0x30Au
#define EMF_ITEM_GROUP_END 0x30Bu
#define EMF_ITEM_CLOSE_FIGURE 0x30Cu
#define EMF_ITEM_DRAW_MODE 0x30Du
#define EMF_ITEM_ROUND_RECT 0x310u
#define EMF_ITEM_PIXEL 0x311u
#define EMF_ITEM_TEXT_BEGIN 0x312u
#define EMF_ITEM_POINTS 0x313u
#define EMF_ITEM_ANGLE_ARC 0x314u
#define EMF_ITEM_MOVE_TO 0x317u
#define EMF_ITEM_LINE_TO 0x318u
#define EMF_ITEM_ARC_CW 0x31Fu
#define EMF_ITEM_ANGLE_ARC_CW 0x320u
#define EMF_ITEM_TEXT_BEGIN_ROTATED 0x324u
#define EMF_ITEM_TEXT_END_ROTATED 0x325u
#define EMF_ITEM_CHARS_BEGIN 0x400u
#define EMF_ITEM_CHARS_END 0x401u

/* Point list kinds of item 0x307. */
#define EMF_POINTS_POLYLINE 1u
#define EMF_POINTS_POLYGON 2u
#define EMF_POINTS_BEZIER 3u
#define EMF_POINTS_POLYLINE_FROM_CP 7u
#define EMF_POINTS_BEZIER_FROM_CP 9u

/* Draw modes of item 0x30D. */
#define EMF_DRAW_STROKE 1u
#define EMF_DRAW_FILL 2u
#define EMF_DRAW_STROKE_FILL 3u

/* ---- Drawing attributes (host routine 39) ------------------------------- */

#define EMF_ATTR_PEN 0x101u
#define EMF_ATTR_BRUSH 0x102u
#define EMF_ATTR_FILL_MODE 0x103u
#define EMF_ATTR_ROP2 0x105u
#define EMF_ATTR_TEXT_COLOR 0x106u
#define EMF_ATTR_BK_MODE 0x107u
#define EMF_ATTR_BK_COLOR 0x108u
#define EMF_ATTR_CLIP 0x10Au
#define EMF_ATTR_SECTION_START 0x10Bu
#define EMF_ATTR_BRUSH_ORIGIN 0x10Fu
#define EMF_ATTR_POSITION 0x317u

/* Brush styles of attribute 0x102. */
#define EMF_BRUSH_SOLID 0u
#define EMF_BRUSH_NULL 1u
#define EMF_BRUSH_HATCHED 2u
#define EMF_BRUSH_MONO_PATTERN 3u
#define EMF_BRUSH_IMAGE_PATTERN 8u

/* Transform record flags of item 0x109. */
#define EMF_XF_IDENTITY 0x01u
#define EMF_XF_OFFSET_X 0x04u
#define EMF_XF_OFFSET_Y 0x08u
#define EMF_XF_M11 0x10u
#define EMF_XF_M22 0x20u
#define EMF_XF_M21 0x40u
#define EMF_XF_M12 0x80u

/* ---- Extended output ---------------------------------------------------------
 *
 * A host that asks is told more than the calls above: the records' fields as the file
 * gives them, so that it can draw as GDI does. It asks through the utility library's
 * global options, before VwStreamOpen:
 *
 *     uint32_t on = EMF_EXTENDED_REQUEST;
 *     UTSetGlobalOption(EMF_OPTION_EXTENDED, &on, sizeof on);
 *
 * The filter reads the option once, in VwStreamOpen, and keeps the answer with that
 * document for all its reads, breaks and resumes (VwSetData included); the option is
 * process-wide, so a host that converts documents on several threads sets it before any
 * of their opens (or removes it, size 0, before an open that must not ask). Only the
 * exact 4-byte value below asks; any other value or size, or no option, does not.
 *
 * A host that does not ask gets exactly the calls above. A host that asks gets the same
 * calls, in the same order, with extended calls added: every extended call travels
 * through routine 38 (an extended item) or routine 39 (an extended attribute) with a
 * code from 0x8000 on, which no other call uses; dropping every call of routines 38 and
 * 39 whose code has bit 15 set leaves the calls of a host that does not ask, call for
 * call. Extended calls never make a record count as output, so the break questions of
 * routine 5 come where they would come without them.
 *
 * Payloads are little-endian, each field at the byte offset given ("@8 i32 x": a signed
 * 32-bit field at offset 8), without gaps. Values are as the record holds them: colours
 * are the record's COLORREF bits (0x00BBGGRR, 0x01 in the top byte for a palette index,
 * 0x02 for a palette-relative colour), floats the bits of the record's IEEE single,
 * coordinates logical, unmapped. A field that the record does not hold (a record shorter
 * than its type, or cut by the end of the file) is 0. File positions ("at") are offsets
 * from the start of the file; a stretch of the file (a bitmap, its colour table) is given
 * as its position and size only when it lies within its record, else both are 0 (the
 * record itself may still run past the end of a damaged file).
 *
 * Long data goes in pieces: a begin call whose payload says how many elements follow,
 * then pieces of whole elements (each at most EMF_X_PIECE_MAX bytes), then an end call
 * (EMF_XITEM_END or EMF_XATTR_END, through the routine of its begin) that names the
 * begin's code. The counts of a begin are bounded by the record (a count field larger
 * than its record allows counts what the record holds); the pieces carry fewer elements
 * only where the file itself ends early, and the end call always comes.
 *
 * Order: the record mark of a record comes first, then the record's extended calls,
 * then its default calls. Where an extended call supersedes a default one, a host that
 * asks uses the extended one; the comments below say so.
 */

/* The global option that asks for extended output, and the value that asks. */
#define EMF_OPTION_EXTENDED 0x58464D45u  /* the bytes "EMFX" */
#define EMF_EXTENDED_REQUEST 0x31565845u /* the bytes "EXV1"; the option's size is 4 */

/* The largest piece of long data, a multiple of every element size (1, 2, 4, 8, 12, 16). */
#define EMF_X_PIECE_MAX 4080u

/* Extended items (host routine 38). */

/* Before the calls of every record the loop reads (the header and EMR_EOF included),
   12 bytes: @0 u32 record type, @4 u32 file position of the record, @8 u32 its size as
   the record gives it. Ties every later call, and every error report, to its record. */
#define EMF_XITEM_RECORD 0x8101u
/* EMR_GDICOMMENT whose data starts with the signature "EMF+" (EMF_EMFPLUS_SIGNATURE),
   begin, 16 bytes: @0 u32 file position of the comment record, @4 u32 its size, @8 u32
   the number of bytes of EMF+ records that follow (those after the signature that lie
   within the record and within the comment's data size), @12 u32 file position of the
   first of them. Then EMF_XITEM_EMFPLUS_DATA pieces, then EMF_XITEM_END. Comments of
   other kinds are not sent. */
#define EMF_XITEM_EMFPLUS 0x8102u
/* A piece of EMF+ record bytes, in file order (any size up to EMF_X_PIECE_MAX). */
#define EMF_XITEM_EMFPLUS_DATA 0x8103u
/* EMR_CREATEPEN and EMR_EXTCREATEPEN, when the record is read (selection comes as
   EMF_XATTR_OBJECT), begin, 56 bytes: @0 u32 object handle; @4 u32 record type; @8 u32
   pen style as read (PS_ style, end cap 0xF00, join 0xF000, type 0xF0000: 0 cosmetic,
   0x10000 geometric); @12 i32 width in logical units, untruncated (EMR_CREATEPEN: the
   width's x; EMR_EXTCREATEPEN: elpWidth); @16 u32 colour; @20 u32 brush style of a
   geometric pen (elpBrushStyle; 0 for EMR_CREATEPEN); @24 u32 hatch (elpHatch); @28 u32
   colour usage of a pattern pen's bitmap; @32 u32 bitmap info at, @36 u32 its size;
   @40 u32 bits at, @44 u32 their size; @48 u32 number of dash values that follow;
   @52 u32 number of dash values as the record gives it. Then EMF_XITEM_PEN_DASHES
   pieces (the user style's dash array), then EMF_XITEM_END. Supersedes the pen
   attribute's style and truncated width. */
#define EMF_XITEM_PEN 0x8110u
/* A piece of a pen's dash array: u32 lengths in logical units. */
#define EMF_XITEM_PEN_DASHES 0x8111u
/* EMR_CREATEBRUSHINDIRECT, EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT, when the
   record is read, 40 bytes: @0 u32 object handle; @4 u32 record type; @8 u32 brush
   style (EMR_CREATEBRUSHINDIRECT: lbStyle as read; EMR_CREATEMONOBRUSH: 3, a
   monochrome pattern; EMR_CREATEDIBPATTERNBRUSHPT: 6, a DIB pattern); @12 u32 colour
   (lbColor); @16 u32 hatch (lbHatch); @20 u32 colour usage (DIB_RGB_COLORS 0,
   DIB_PAL_COLORS 1) of a pattern's bitmap; @24 u32 bitmap info at, @28 u32 its size;
   @32 u32 bits at, @36 u32 their size. A pattern of any size is given whole. GDI draws
   an EMR_CREATEMONOBRUSH pattern with the device context's colours when it paints: 0
   bits in the text colour, 1 bits in the background colour. Supersedes the brush
   attribute's pattern block and image description for a host that reads the bitmap
   from the file. */
#define EMF_XITEM_BRUSH 0x8112u
/* EMR_EXTCREATEFONTINDIRECTW, when the record is read, 96 bytes: @0 u32 object handle,
   then the LOGFONT as the record holds it: @4 i32 height (signed: negative is the
   character height, positive the cell height), @8 i32 width, @12 i32 escapement,
   @16 i32 orientation (tenths of a degree; a whole number of turns is upright),
   @20 i32 weight, @24 u8 italic, @25 u8 underline, @26 u8 strike-out, @27 u8 character
   set, @28 u8 output precision, @29 u8 clip precision, @30 u8 quality, @31 u8 pitch and
   family, @32 32 UTF-16 code units of face name (NUL-terminated unless all 32 are used).
   Supersedes the font description that text runs carry. */
#define EMF_XITEM_FONT 0x8113u
/* EMR_EXTTEXTOUTA/W, EMR_POLYTEXTOUTA/W (one begin per string) and EMR_SMALLTEXTOUT,
   those without characters included, begin, 80 bytes: @0 u32 record type; @4 u32
   graphics mode; @8 u32 x scale, @12 u32 y scale (floats); @16 i32 reference x, @20 i32
   reference y, as read; @24 u32 character count as read; @28 u32 options as read
   (ETO_OPAQUE 0x2, ETO_CLIPPED 0x4, ETO_GLYPH_INDEX 0x10, ETO_RTLREADING 0x80,
   ETO_PDY 0x2000; EMR_SMALLTEXTOUT also 0x100 no rectangle, 0x200 8-bit characters);
   @32 i32 option rectangle left, top, right, bottom (0 when the record has none);
   @48 i32 bounds left, top, right, bottom as the record gives them; @64 u32 size of one
   character (1: 8-bit characters, 2: UTF-16 code units or glyph indices); @68 u32
   number of characters that follow; @72 u32 number of spacing values that follow (one
   per character, or an x, y pair per character with ETO_PDY; 0 when the record has no
   spacing array); @76 u32 string index (EMR_POLYTEXTOUTA/W; 0 for the others). Then
   EMF_XITEM_TEXT_CHARS pieces, EMF_XITEM_TEXT_SPACING pieces, EMF_XITEM_END. With
   ETO_GLYPH_INDEX the characters are glyph indices and stay so. A count of 0 with
   ETO_OPAQUE fills the option rectangle with the background colour (GDI's fast
   rectangle fill); with ETO_CLIPPED alone it draws nothing. Supersedes the default text
   run's reference point, alignment, spacing and characters. */
#define EMF_XITEM_TEXT 0x8120u
/* A piece of a text record's characters as the record holds them (1 or 2 bytes each). */
#define EMF_XITEM_TEXT_CHARS 0x8121u
/* A piece of a text record's spacing array: i32 advances in logical units. */
#define EMF_XITEM_TEXT_SPACING 0x8122u
/* EMR_GRADIENTFILL, begin, 40 bytes: @0 u32 mode (GRADIENT_FILL_RECT_H 0, _RECT_V 1,
   _TRIANGLE 2); @4 u32 vertices that follow; @8 u32 meshes that follow; @12 u32 size
   of one mesh element (12 for triangles, else 8); @16 i32 bounds left, top, right,
   bottom; @32 u32 vertex count as read; @36 u32 mesh count as read. Then
   EMF_XITEM_GRADIENT_VERTICES pieces, EMF_XITEM_GRADIENT_MESH pieces, EMF_XITEM_END. */
#define EMF_XITEM_GRADIENT 0x8130u
/* A piece of vertices, 16 bytes each: @0 i32 x, @4 i32 y, @8 u16 red, @10 u16 green,
   @12 u16 blue, @14 u16 alpha (colour channels 0x0000 to 0xFF00). */
#define EMF_XITEM_GRADIENT_VERTICES 0x8131u
/* A piece of meshes: u32 vertex indices, 2 per rectangle (upper left, lower right) or 3
   per triangle. */
#define EMF_XITEM_GRADIENT_MESH 0x8132u
/* EMR_BITBLT, STRETCHBLT, MASKBLT, PLGBLT, SETDIBITSTODEVICE, STRETCHDIBITS, ALPHABLEND
   and TRANSPARENTBLT, those without a bitmap included (a BITBLT of a raster operation
   that reads no source), 172 bytes, before the record's default calls: @0 u32 record
   type; @4 i32 bounds left, top, right, bottom; @20 i32 destination x, @24 y, @28 cx,
   @32 cy (SETDIBITSTODEVICE: the source size, drawn 1:1; PLGBLT: 0); @36 i32 PLGBLT's
   parallelogram, three points x, y (upper left, upper right, lower left); @60 u32 raster
   operation (ternary; SETDIBITSTODEVICE: SRCCOPY); @64 u32 ALPHABLEND's blend function
   (bytes: operation, flags, constant alpha, alpha format); @68 u32 TRANSPARENTBLT's
   transparent colour; @72 i32 source x, @76 y, @80 cx, @84 cy (BITBLT and MASKBLT: the
   destination size); @88 u32 source transform eM11, eM12, eM21, eM22, eDx, eDy
   (floats); @112 u32 source background colour; @116 u32 source colour usage; @120 u32
   source bitmap info at, @124 its size, @128 u32 source bits at, @132 their size;
   @136 i32 mask x, @140 mask y, @144 u32 mask colour usage, @148 u32 mask bitmap info
   at, @152 its size, @156 u32 mask bits at, @160 their size (MASKBLT, PLGBLT);
   @164 u32 start scan, @168 u32 scan count (SETDIBITSTODEVICE). Supersedes the
   placement's rectangles for a host that reads the bitmap from the file. */
#define EMF_XITEM_BITMAP 0x8140u
/* The end of long data, 4 bytes: @0 u32 the code of the begin it closes. */
#define EMF_XITEM_END 0x81FFu

/* Extended attributes (host routine 39). */

/* EMR_SETTEXTALIGN, 4 bytes: @0 u32 the value as read, replacing the whole alignment
   (TA_UPDATECP 1, TA_RIGHT 2, TA_CENTER 6, TA_BOTTOM 8, TA_BASELINE 24, TA_RTLREADING
   256). Supersedes the merged alignment flags of item 0x312. With TA_UPDATECP the
   current position is the host's to keep and move, as GDI does. */
#define EMF_XATTR_TEXT_ALIGN 0x8001u
/* EMR_SAVEDC, 8 bytes: @0 u32 depth before, @4 u32 depth after (the number of saved
   states, 0 at the start of the picture). The state saved is everything a device
   context restores: objects, palette, colours, modes, alignment, arc direction, miter
   limit, brush origin, current position, clip, mapping and world transform. */
#define EMF_XATTR_SAVE_DC 0x8002u
/* EMR_RESTOREDC, 12 bytes: @0 i32 the saved state asked for, as read (negative:
   relative to the current depth); @4 u32 depth before; @8 u32 depth after. A request
   of 0, or one beyond the saved states, restores nothing, as GDI does: the depth after
   is then the depth before. Otherwise the state saved at depth after + 1 is restored. */
#define EMF_XATTR_RESTORE_DC 0x8003u
/* EMR_SETARCDIRECTION, 4 bytes: @0 u32 as read (AD_COUNTERCLOCKWISE 1, AD_CLOCKWISE 2). */
#define EMF_XATTR_ARC_DIRECTION 0x8004u
/* EMR_SETMITERLIMIT, 4 bytes: @0 u32 as read (GDI writes an IEEE single; MS-EMF
   documents an integer). */
#define EMF_XATTR_MITER_LIMIT 0x8005u
/* EMR_SETSTRETCHBLTMODE, 4 bytes: @0 u32 as read. */
#define EMF_XATTR_STRETCH_MODE 0x8006u
/* EMR_SETLAYOUT, 4 bytes: @0 u32 as read (LAYOUT_RTL 1, LAYOUT_BITMAPORIENTATIONPRESERVED 8). */
#define EMF_XATTR_LAYOUT 0x8007u
/* The mapping records, 20 bytes: @0 u32 record type; @4 i32 values as read
   (EMR_SETMAPMODE: the mode; EMR_SETWINDOWEXTEX, SETWINDOWORGEX, SETVIEWPORTEXTEX,
   SETVIEWPORTORGEX: x, y; EMR_SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: x numerator, x
   denominator, y numerator, y denominator; unused values 0). */
#define EMF_XATTR_MAPPING 0x8008u
/* EMR_SETWORLDTRANSFORM and EMR_MODIFYWORLDTRANSFORM, 28 bytes: @0 u32 mode (0 for
   EMR_SETWORLDTRANSFORM; else as read: MWT_IDENTITY 1, MWT_LEFTMULTIPLY 2,
   MWT_RIGHTMULTIPLY 3, MWT_SET 4); @4 u32 eM11, eM12, eM21, eM22, eDx, eDy (floats).
   Supersedes the world transform record of item 0x109, whose ratios and offsets are
   rounded. */
#define EMF_XATTR_WORLD_TRANSFORM 0x8009u
/* The picture frame from EMR_HEADER, 64 bytes: @0 i32 bounds left, top, right, bottom
   (device units); @16 i32 frame left, top, right, bottom (hundredths of a millimetre);
   @32 i32 reference device width, @36 height in pixels; @40 i32 width, @44 height in
   millimetres; @48 i32 width, @52 height in micrometres (0 when the header has none);
   @56 u32 header size; @60 u32 version. Supersedes the frame and resolution of the
   graphic header (routine 37), which are rounded. */
#define EMF_XATTR_FRAME 0x800Au
/* EMR_SELECTOBJECT, EMR_DELETEOBJECT and EMR_SELECTPALETTE, 8 bytes: @0 u32 record type,
   @4 u32 object handle as read (stock objects with bit 31 set). */
#define EMF_XATTR_OBJECT 0x800Bu
/* EMR_EXTSELECTCLIPRGN, begin, 28 bytes: @0 u32 mode (RGN_AND 1, RGN_OR 2, RGN_XOR 3,
   RGN_DIFF 4, RGN_COPY 5); @4 u32 rectangles that follow; @8 i32 region bounds left,
   top, right, bottom; @24 u32 rectangle count as the region header gives it. Then
   EMF_XATTR_CLIP_RECTS pieces, then EMF_XATTR_END. Rectangles are in device units, as
   the record has them. An empty region with RGN_COPY resets the clip to none. */
#define EMF_XATTR_CLIP_REGION 0x8010u
/* A piece of a clip region's rectangles: i32 left, top, right, bottom each. */
#define EMF_XATTR_CLIP_RECTS 0x8011u
/* EMR_INTERSECTCLIPRECT, 16 bytes: i32 left, top, right, bottom (logical). */
#define EMF_XATTR_CLIP_INTERSECT 0x8012u
/* EMR_EXCLUDECLIPRECT, 16 bytes: i32 left, top, right, bottom (logical). */
#define EMF_XATTR_CLIP_EXCLUDE 0x8013u
/* EMR_OFFSETCLIPRGN, 8 bytes: i32 x, y (logical). */
#define EMF_XATTR_CLIP_OFFSET 0x8014u
/* EMR_SELECTCLIPPATH, 4 bytes: @0 u32 mode as read; the path is the one the default
   calls sent as a group (its 0x10A follows). */
#define EMF_XATTR_CLIP_PATH 0x8015u
/* EMR_SETMETARGN, no payload: the clip becomes the meta region, the clip none. */
#define EMF_XATTR_META_REGION 0x8016u
/* The end of long data, 4 bytes: @0 u32 the code of the begin it closes. */
#define EMF_XATTR_END 0x80FFu

/* The first word of an EMR_GDICOMMENT's data that carries EMF+ records: "EMF+". */
#define EMF_EMFPLUS_SIGNATURE 0x2B464D45u
/* Every extended code has this bit set. */
#define EMF_X_CODE_BIT 0x8000u

/* ---- EMF record types ----------------------------------------------------- */

#define EMR_HEADER 1u
#define EMR_POLYBEZIER 2u
#define EMR_POLYGON 3u
#define EMR_POLYLINE 4u
#define EMR_POLYBEZIERTO 5u
#define EMR_POLYLINETO 6u
#define EMR_POLYPOLYLINE 7u
#define EMR_POLYPOLYGON 8u
#define EMR_SETWINDOWEXTEX 9u
#define EMR_SETWINDOWORGEX 10u
#define EMR_SETVIEWPORTEXTEX 11u
#define EMR_SETVIEWPORTORGEX 12u
#define EMR_SETBRUSHORGEX 13u
#define EMR_EOF 14u
#define EMR_SETPIXELV 15u
#define EMR_SETMAPPERFLAGS 16u
#define EMR_SETMAPMODE 17u
#define EMR_SETBKMODE 18u
#define EMR_SETPOLYFILLMODE 19u
#define EMR_SETROP2 20u
#define EMR_SETSTRETCHBLTMODE 21u
#define EMR_SETTEXTALIGN 22u
#define EMR_SETCOLORADJUSTMENT 23u
#define EMR_SETTEXTCOLOR 24u
#define EMR_SETBKCOLOR 25u
#define EMR_OFFSETCLIPRGN 26u
#define EMR_MOVETOEX 27u
#define EMR_SETMETARGN 28u
#define EMR_EXCLUDECLIPRECT 29u
#define EMR_INTERSECTCLIPRECT 30u
#define EMR_SCALEVIEWPORTEXTEX 31u
#define EMR_SCALEWINDOWEXTEX 32u
#define EMR_SAVEDC 33u
#define EMR_RESTOREDC 34u
#define EMR_SETWORLDTRANSFORM 35u
#define EMR_MODIFYWORLDTRANSFORM 36u
#define EMR_SELECTOBJECT 37u
#define EMR_CREATEPEN 38u
#define EMR_CREATEBRUSHINDIRECT 39u
#define EMR_DELETEOBJECT 40u
#define EMR_ANGLEARC 41u
#define EMR_ELLIPSE 42u
#define EMR_RECTANGLE 43u
#define EMR_ROUNDRECT 44u
#define EMR_ARC 45u
#define EMR_CHORD 46u
#define EMR_PIE 47u
#define EMR_SELECTPALETTE 48u
#define EMR_CREATEPALETTE 49u
#define EMR_SETPALETTEENTRIES 50u
#define EMR_RESIZEPALETTE 51u
#define EMR_REALIZEPALETTE 52u
#define EMR_EXTFLOODFILL 53u
#define EMR_LINETO 54u
#define EMR_ARCTO 55u
#define EMR_POLYDRAW 56u
#define EMR_SETARCDIRECTION 57u
#define EMR_SETMITERLIMIT 58u
#define EMR_BEGINPATH 59u
#define EMR_ENDPATH 60u
#define EMR_CLOSEFIGURE 61u
#define EMR_FILLPATH 62u
#define EMR_STROKEANDFILLPATH 63u
#define EMR_STROKEPATH 64u
#define EMR_FLATTENPATH 65u
#define EMR_WIDENPATH 66u
#define EMR_SELECTCLIPPATH 67u
#define EMR_ABORTPATH 68u
#define EMR_GDICOMMENT 70u
#define EMR_FILLRGN 71u
#define EMR_FRAMERGN 72u
#define EMR_INVERTRGN 73u
#define EMR_PAINTRGN 74u
#define EMR_EXTSELECTCLIPRGN 75u
#define EMR_BITBLT 76u
#define EMR_STRETCHBLT 77u
#define EMR_MASKBLT 78u
#define EMR_PLGBLT 79u
#define EMR_SETDIBITSTODEVICE 80u
#define EMR_STRETCHDIBITS 81u
#define EMR_EXTCREATEFONTINDIRECTW 82u
#define EMR_EXTTEXTOUTA 83u
#define EMR_EXTTEXTOUTW 84u
#define EMR_POLYBEZIER16 85u
#define EMR_POLYGON16 86u
#define EMR_POLYLINE16 87u
#define EMR_POLYBEZIERTO16 88u
#define EMR_POLYLINETO16 89u
#define EMR_POLYPOLYLINE16 90u
#define EMR_POLYPOLYGON16 91u
#define EMR_POLYDRAW16 92u
#define EMR_CREATEMONOBRUSH 93u
#define EMR_CREATEDIBPATTERNBRUSHPT 94u
#define EMR_EXTCREATEPEN 95u
#define EMR_POLYTEXTOUTA 96u
#define EMR_POLYTEXTOUTW 97u
#define EMR_SETICMMODE 98u
#define EMR_SMALLTEXTOUT 108u
#define EMR_ALPHABLEND 114u
#define EMR_SETLAYOUT 115u
#define EMR_TRANSPARENTBLT 116u
#define EMR_GRADIENTFILL 118u
#define EMR_LAST_TYPE 120u

/* The EMF header signature, the bytes " EMF". */
#define EMF_SIGNATURE 0x464D4520u

/* ---- Entry points, in the order a host calls them -------------------------- */

/* Fills the host's table (room for 36 addresses) with the entry points. */
void VwGetRtns(VwProc* table, uint16_t count);
/* Answers an information code (1 to 13); returns 1 if the code is known, else 0. */
uint16_t VwGetInfo(void* out, uint16_t code);
/* Allocates a zero-filled per-document record; null when the heap has no room. */
FilterProc* VwAllocProc(void);
/* Releases a per-document record. */
void VwFreeProc(FilterProc* proc);
/* Makes the input block over the host file (null on failure) and resets the routine table. */
void VwLocalUp(HostFile* file, InputBlock** input, FilterProc* proc);
/* Releases the input block and hands back its host file. */
void VwLocalDown(InputBlock* input, HostFile** file);
/* Registers host routine id (1 to 144); a null routine stands for the do-nothing routine. */
void VwSetSoRtn(int16_t id, VwProc routine, FilterProc* proc);
/* Stores the user pair passed to every host routine. */
void VwSetUser(uint64_t first, uint64_t second, FilterProc* proc);
/* Checks and digests the EMF header; fills the 50-byte file information record. */
uint16_t VwStreamOpen(InputBlock* input, uint16_t kind, const char* name, void* fileInfo, FilterProc* proc);
/* Describes the document's single vector section to the host. */
uint16_t VwStreamSection(InputBlock* input, FilterProc* proc);
/* Converts records until the host asks to stop or the end-of-file record. */
uint16_t VwStreamRead(InputBlock* input, FilterProc* proc);
/* Does nothing and returns 0 (the resume position travels in the save area). */
uint16_t VwStreamSeek(InputBlock* input, FilterProc* proc);
/* The same routine as VwStreamSeek. */
uint16_t VwStreamTell(InputBlock* input, FilterProc* proc);
/* Releases the document's buffers. */
void VwStreamClose(InputBlock* input, FilterProc* proc);
/* Copies the 252-byte save area out. */
void VwGetData(void* save252, FilterProc* proc);
/* Copies a 252-byte save area in. */
void VwSetData(const void* save252, FilterProc* proc);
/* Does nothing and returns 0. */
int32_t SODummy(void);
/* The same routine as SODummy. */
int32_t VwGetSectionData(void);
/* The same routine as SODummy. */
int32_t VwSetSectionData(void);
/* The same routine as SODummy. */
int32_t VwStreamReadRecord(void);
/* Opens a read-only stream over an embedded image announced by the filter. */
uint16_t VwDoSpecial(InputBlock* input, uint32_t base, void** stream, uint32_t pos, uint32_t unused1,
                     uint32_t unused2, FilterProc* proc);
/* Reads from an embedded image stream. */
int32_t EmfSpecialRead(void* stream, void* buf, int32_t wanted, uint32_t* delivered);
/* Moves an embedded image stream. */
int32_t EmfSpecialSeek(void* stream, uint16_t mode, int32_t offset);
/* Tells the position of an embedded image stream. */
int32_t EmfSpecialTell(void* stream, uint32_t* pos);
/* Information query of an embedded image stream; always -7. */
int32_t EmfSpecialGetInfo(void* stream, uint32_t what, void* out);
/* Closes an embedded image stream. */
int32_t EmfSpecialClose(void* stream);

#ifdef __cplusplus
}
#endif

#endif /* EMFILTER_EMFILTER_H */
