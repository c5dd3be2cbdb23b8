#pragma once

#include <stdint.h>

#include "image/memory_map.h"
#include "loader/globals.h"

enum class unpack_result { success, data_error };

// The most that the kernel can take up: its declared size, but never so much as to reach the
// loader.
inline uint32_t kernel_extent() {
  return kernel_size < ROOM ? kernel_size : ROOM;
}

// Unpacks the coded data at the cursor to the kernel address, up to kernel_extent() or an earlier
// end marker. The cursor stays where it is.
extern "C" unpack_result unpack_kernel();
