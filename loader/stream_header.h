// The 13-byte header of an .lzma stream, and the cursor that reads it.
#pragma once

#include <stdint.h>

enum class header_result { accepted, rejected };

extern "C" {

// Takes one byte through the cursor. It has no bound: the build refuses a stream without a header.
uint8_t stream_read_byte();

// Leaves the cursor on the coded data and sets kernel_size. Only the properties byte is tested;
// lc, lp and pb are stored if it passes.
header_result read_stream_header();
}
