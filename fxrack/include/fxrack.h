// Public interface of libfxrack.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define FXRACK_EXTERN_C extern "C"
#else
#define FXRACK_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define FXRACK_API FXRACK_EXTERN_C __attribute__((visibility("default")))
