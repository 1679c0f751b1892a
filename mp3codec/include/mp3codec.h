// Public interface of libmp3codec.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define MP3CODEC_EXTERN_C extern "C"
#else
#define MP3CODEC_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define MP3CODEC_API MP3CODEC_EXTERN_C __attribute__((visibility("default")))
