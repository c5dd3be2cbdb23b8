// Reads one field of a big-endian ELF32 record that starts at `offset` in `file`.
#pragma once

#include <elf.h>

#include <cstddef>

#include "sim/image.h"

#define ELF_FIELD(file, offset, record, field) \
  sim::read_big_endian(file, (offset) + offsetof(record, field), sizeof(record::field))
