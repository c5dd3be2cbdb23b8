// All that the LZMA decoder needs of a C library.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memcpy(void* to, const void* from, size_t length);

#ifdef __cplusplus
}
#endif
