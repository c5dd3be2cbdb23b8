/* The ELF form: the raw image as one segment at the load address. */
#include "image/memory_map.h"

ENTRY(startup)

SECTIONS
{
    .text LOAD_ADDRESS : {
        startup = .;
        _binary_loader_bin_start = .;
        *(.text)
        _binary_loader_bin_end = .;
    }
    _binary_loader_bin_size = SIZEOF(.text);
}
