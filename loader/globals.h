// All of the loader's writable data: eight words, which the link script orders and startup clears.
#pragma once

#include <stdint.h>

struct lzma_settings {
  uint32_t lc;
  uint32_t lp;
  uint32_t pb;
  uint32_t* probs;
};

extern "C" {
// Once the cursor is set, stream_pos + stream_left is always stream_end.
extern uint32_t stream_left;
extern const uint8_t* stream_pos;

extern lzma_settings decoder_state;

// The low half of the header's size, as it stands there: it may be 0, or more than the room.
extern uint32_t kernel_size;
extern uint32_t kernel_addr;
}
