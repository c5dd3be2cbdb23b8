#include "loader/stream_header.h"

#include <LzmaDec.h>

#include "image/layout.h"
#include "loader/globals.h"

namespace {

uint32_t read_little_endian_word() {
  uint32_t word = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    word |= uint32_t{stream_read_byte()} << shift;
  }
  return word;
}

}  // namespace

// Kept out of line, so that it is a routine of the shipped code and gdb can stop in it.
[[gnu::noinline]] uint8_t stream_read_byte() {
  --stream_left;
  return *stream_pos++;
}

header_result read_stream_header() {
  stream_pos = stream_start;
  stream_left = stream_end - stream_start;

  uint8_t properties_block[LZMA_PROPS_SIZE];
  for (uint8_t& byte : properties_block) {
    byte = stream_read_byte();
  }
  kernel_size = read_little_endian_word();
  // The size's high half means nothing in a 32-bit address space.
  read_little_endian_word();

  CLzmaProps properties;
  if (LzmaProps_Decode(&properties, properties_block, sizeof properties_block) != SZ_OK) {
    return header_result::rejected;
  }
  decoder_state.pb = properties.pb;
  decoder_state.lp = properties.lp;
  decoder_state.lc = properties.lc;
  return header_result::accepted;
}
