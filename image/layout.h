// What C++ sees of the link layout in loader.lds.
#pragma once

#include <stdint.h>

extern "C" {
extern const uint8_t stream_start[];
extern const uint8_t stream_end[];
extern uint32_t stack_top[];
}

// Declares a text in a 4-byte slot of its own. The link refuses bare string literals: it could not
// tell them from other constants, and it would merge their tails.
#define IMAGE_TEXT [[gnu::section(".texts"), gnu::aligned(4)]] constexpr char
