/* emfrender: EMF pictures as SVG, PNG or PDF, with the emfilter module built in.
 *
 * libemfrender converts the bytes of an EMF file held in memory. Usable from C, from C++
 * and from any language with a C foreign-function interface; link with
 * `pkg-config --libs emfrender` or the CMake target emfilter::render. Conversions on
 * different threads may run at once; their output never depends on the threads.
 *
 * Two ways to convert:
 *   emfrender_render   returns a result object: the output, the warnings with the file
 *                      offset of their record, and the reason of a failure;
 *   emfrender_convert  returns malloc'd output and warnings text (one call, two frees).
 * Both take the same formats, options and result codes. Everything they return is the
 * caller's to release (emfrender_result_free, emfrender_free).
 */
#ifndef EMFRENDER_H
#define EMFRENDER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this header. EMFRENDER_VERSION is major * 10000 + minor * 100 + patch; the
 * library that runs reports its own through emfrender_version(). A program built against
 * one minor version runs with any later library of the same major version. */
#define EMFRENDER_VERSION_MAJOR 0
#define EMFRENDER_VERSION_MINOR 1
#define EMFRENDER_VERSION_PATCH 0
#define EMFRENDER_VERSION_STRING "0.1.0"
#define EMFRENDER_VERSION \
    (EMFRENDER_VERSION_MAJOR * 10000 + EMFRENDER_VERSION_MINOR * 100 + EMFRENDER_VERSION_PATCH)

/* EMFRENDER_VERSION of the library that runs (which may be newer than the header). */
int emfrender_version(void);
/* The same as text, "MAJOR.MINOR.PATCH" (static storage, never null). */
const char* emfrender_version_string(void);

/* Output formats. */
#define EMFRENDER_SVG 0 /* a self-contained SVG 1.1 document, its size the frame's in mm */
#define EMFRENDER_PNG 1 /* an RGBA or RGB PNG picture of the size the options ask for */
#define EMFRENDER_PDF 2 /* a PDF document of one page, the frame's physical size */

/* Result codes; the numbers are the exit status of the emfilter tool for the same case,
 * except EMFRENDER_FAILED. */
#define EMFRENDER_OK 0       /* converted without error reports */
#define EMFRENDER_ERRORS 1   /* the file is damaged: what comes before the damage is drawn,
                                and a warning names each error (output present) */
#define EMFRENDER_USAGE 2    /* a null argument, an unknown format, options of the wrong size
                                or a size or resolution outside the limits below (no output) */
#define EMFRENDER_NOT_EMF 3  /* the bytes are not an EMF file (no output) */
#define EMFRENDER_FAILED 4   /* the conversion could not be done: out of memory, or the
                                writer failed (no output; the message says why) */

/* Limits of the PNG size, the same as the emfilter tool's --width, --height and --dpi. */
#define EMFRENDER_MAX_SIDE 16384
#define EMFRENDER_MAX_DPI 10000

/* Options of a conversion. Set `size` to sizeof(struct emfrender_options) (the
 * EMFRENDER_OPTIONS_INIT initialiser does, with every option at its default): the library
 * reads the fields that fit in `size`, takes the defaults for fields added after them, and
 * refuses (EMFRENDER_USAGE) a size below that of version 0.1 or, from a newer header,
 * fields it does not know that are not zero. A null options pointer means all defaults.
 * Fields are only ever added at the end. */
struct emfrender_options {
    /* sizeof(struct emfrender_options) as the caller was compiled. */
    uint32_t size;
    /* PNG size in pixels, 0 or 1 to EMFRENDER_MAX_SIDE: both give exactly that size; one
     * keeps the frame's aspect ratio; neither takes dpi; without dpi the long side is 800
     * pixels. Ignored for SVG and PDF. Default 0. */
    int32_t width, height;
    /* PNG pixels per inch of the frame's physical size, 0 (unused) or 1 to
     * EMFRENDER_MAX_DPI (fractions allowed); a side that would exceed EMFRENDER_MAX_SIDE
     * scales the picture down to fit. Ignored for SVG and PDF. Default 0. */
    double dpi;
    /* PNG: non-zero draws hard pixel edges, as GDI does, instead of anti-aliasing.
     * Default 0. */
    int32_t aliased;
    /* PNG: non-zero draws the picture on `background` instead of opaque white. */
    int32_t has_background;
    /* PNG background as 0xRRGGBBAA, straight alpha; alpha 0 gives a transparent picture. */
    uint32_t background;
    /* Non-zero draws a file that carries EMF+ records (GDI+ drawing) from its GDI records
     * instead, the fallback it carries for programs that do not read EMF+. Any format.
     * Default 0. */
    int32_t gdi_fallback;
};

#define EMFRENDER_OPTIONS_INIT { sizeof(struct emfrender_options), 0, 0, 0.0, 0, 0, 0, 0 }

/* A finished conversion. */
typedef struct emfrender_result emfrender_result;

/* Converts `size` bytes of an EMF file into `format`. Returns a result code and, unless
 * it is EMFRENDER_USAGE for a null `result`, sets *result to an object to release with
 * emfrender_result_free (also on failure: it holds the message). */
int emfrender_render(const uint8_t* emf, size_t size, int format, const struct emfrender_options* options,
                     emfrender_result** result);

/* The output bytes (null with *size 0 when the conversion failed); size may be null.
 * Valid until the result is released. */
const uint8_t* emfrender_result_data(const emfrender_result* result, size_t* size);

/* Number of warnings: errors the filter reported and what was approximated, in order. */
size_t emfrender_result_warning_count(const emfrender_result* result);

/* Warning i as NUL-terminated UTF-8 text (null when i is out of range); *offset (when
 * offset is not null) receives the file offset of its record, -1 when unknown. */
const char* emfrender_result_warning(const emfrender_result* result, size_t i, int64_t* offset);

/* Why the conversion failed, in the words of the emfilter tool (for example "dpi needs a
 * number from 1 to 10000"); "" when it did not. Never null for a non-null result. */
const char* emfrender_result_message(const emfrender_result* result);

/* Releases a result (null is allowed). */
void emfrender_result_free(emfrender_result* result);

/* Converts as emfrender_render does. On EMFRENDER_OK and EMFRENDER_ERRORS *out holds
 * *out_size bytes of output and *warnings (when warnings is not null) a NUL-terminated
 * text of one warning per line, possibly empty; on failure *out is null and *warnings
 * holds the message, one line. Release both with emfrender_free. */
int emfrender_convert(const uint8_t* emf, size_t size, int format, const struct emfrender_options* options,
                      uint8_t** out, size_t* out_size, char** warnings);

/* Releases what emfrender_convert returned (null is allowed). */
void emfrender_free(void* p);

/* Releases the process-wide font caches, for a program that ends or stops converting
 * (conversions still running finish first; a later conversion makes them again). */
void emfrender_release(void);

#ifdef __cplusplus
}
#endif

#endif /* EMFRENDER_H */
