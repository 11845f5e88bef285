#pragma once
// The host engine's utility library: process-wide global options.

#include <cstdint>

extern "C" {
// Copies option id into value (at most *size bytes) and sets *size to its length; 0 when found.
int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size);
// Sets option id to size bytes of value; size 0 removes the option. Returns 0.
int32_t UTSetGlobalOption(uint32_t id, const void* value, uint32_t size);
}
