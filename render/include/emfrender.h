/* emfrender: EMF pictures as SVG or PNG, through the emfilter module linked in.
 *
 * One call converts the bytes of an EMF file held in memory; what it returns is the
 * caller's to release with emfrender_free. Usable from C, from C++ and from any language
 * with a C foreign-function interface. Conversions on different threads may run at once.
 */
#ifndef EMFRENDER_H
#define EMFRENDER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Output formats. */
#define EMFRENDER_SVG 0
#define EMFRENDER_PNG 1

/* Results of emfrender_convert. */
#define EMFRENDER_OK 0         /* converted without error reports */
#define EMFRENDER_ERRORS 1     /* the file is damaged: what comes before the damage is drawn */
#define EMFRENDER_USAGE 2      /* a null argument, an unknown format or an unusable size */
#define EMFRENDER_NOT_EMF 3    /* the bytes are not an EMF file (no output) */
#define EMFRENDER_FAILED 4     /* the conversion could not be done (no output) */

/* PNG options; a null options pointer means all zero. */
struct emfrender_options {
    /* Picture size in pixels: both give exactly that size, one keeps the frame's aspect
     * ratio, neither takes dpi, and without dpi the long side is 800 pixels. */
    int32_t width, height;
    /* Pixels per inch of the frame's physical size (0: unused). */
    double dpi;
    /* Non-zero: hard pixel edges instead of anti-aliasing. */
    int32_t aliased;
};

/* Converts `size` bytes of an EMF file. On EMFRENDER_OK and EMFRENDER_ERRORS *out holds
 * *out_size bytes of SVG or PNG; *warnings (when warnings is not null) a NUL-terminated
 * text of one warning per line, possibly empty. Null outputs otherwise. */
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
