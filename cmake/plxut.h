/* emfilter host utility library (libplxut.so): process-wide global options that
 * the filter module reads. Option 112 is the module's input buffer size in units
 * of 1024 bytes. Usable from C and from C++; thread-safe. */
#ifndef EMFILTER_PLXUT_H
#define EMFILTER_PLXUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies option id into value (at most *size bytes) and sets *size to its length; 0 when found. */
int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size);
/* Sets option id to size bytes of value; size 0 removes the option. Returns 0. */
int32_t UTSetGlobalOption(uint32_t id, const void* value, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* EMFILTER_PLXUT_H */
