#include "loader/unpack.h"

#include <LzmaDec.h>

#include "image/layout.h"

namespace {

constexpr uint32_t range_coder_start_size = 5;
constexpr uint32_t longest_match = 273;

// The output is the whole dictionary, so only the bytes produced so far bound a distance.
constexpr uint32_t unbounded_dictionary = 0xFFFFFFFF;

// The decoder's status hides an end marker when the range coder's code is not 0. What always shows
// it is a pending match length that no match can have.
bool met_end_marker(const CLzmaDec& decoder) {
  return decoder.remainLen > longest_match;
}

}  // namespace

unpack_result unpack_kernel() {
  decoder_state.probs = stack_top;
  if (stream_left < range_coder_start_size) {
    return unpack_result::data_error;
  }

  CLzmaDec decoder;
  decoder.prop = {decoder_state.lc, decoder_state.lp, decoder_state.pb, unbounded_dictionary};
  decoder.probs = decoder_state.probs;
  decoder.dic = reinterpret_cast<uint8_t*>(KERNEL_ADDRESS);
  decoder.dicBufSize = kernel_extent();
  LzmaDec_Init(&decoder);

  // The first coded byte drops out of the 32-bit code, yet the decoder insists that it be 0. So it
  // is given a 0 as already read, and the input from the second byte on.
  decoder.tempBuf[decoder.tempBufSize++] = 0;
  SizeT input_length = stream_left - 1;

  // A kernel that may be larger than the room is known to be whole only at its end marker.
  // LZMA_FINISH_END looks for one directly after a full room too, and writes nothing there.
  const bool needs_end_marker = kernel_size > ROOM;
  ELzmaStatus status;
  const SRes outcome =
      LzmaDec_DecodeToDic(&decoder, decoder.dicBufSize, stream_pos + 1, &input_length,
                          needs_end_marker ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);

  const bool reached_size = outcome == SZ_OK && status != LZMA_STATUS_NEEDS_MORE_INPUT;
  // xz packs an empty file as a lone marker, and the "kernel" would be the loader's first copy.
  const bool is_whole = needs_end_marker ? met_end_marker(decoder) && decoder.dicPos > 0
                                         : met_end_marker(decoder) || reached_size;
  return is_whole ? unpack_result::success : unpack_result::data_error;
}
