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
