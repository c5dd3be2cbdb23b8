/*
 * Gives the loader's shared state its storage, without any initial values.
 */
#include "loader/globals.h"

uint32_t stream_left;
const uint8_t* stream_pos;
lzma_settings decoder_state;
uint32_t kernel_size;
uint32_t kernel_addr;
