// Public interface of libsonabus.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define SONABUS_EXTERN_C extern "C"
#else
#define SONABUS_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define SONABUS_API SONABUS_EXTERN_C __attribute__((visibility("default")))

// Called by long-running functions with a progress count (frames or bytes, as each
// function says); a nonzero result asks the running operation to stop.
typedef int32_t (*ProgressCallback)(int32_t count);
