/* The loader at its link address. The raw image is the bytes from LINK_BASE up to stream_end. */
#include "image/cache.h"
#include "image/memory_map.h"

/* ld takes a message only as one string, and this lets the string quote the memory map. */
#define QUOTE(words) #words
#define MESSAGE(words) QUOTE(words)

ENTRY(startup)

SECTIONS
{
    . = LINK_BASE;

    .text : { KEEP(*(.text.startup_entry)) *(.text .text.*) }
    .texts : { *(.texts) . = ALIGN(4); }
    .stream : { stream_start = .; KEEP(*(.stream)) stream_end = .; }

    /* The move's cache maintenance stops short of the line that holds bss_start. */
    .bss ALIGN(CACHE_LINE_SIZE) (NOLOAD) : {
        bss_start = .;
        KEEP(*(.bss.stream_left))
        KEEP(*(.bss.stream_pos))
        KEEP(*(.bss.decoder_state))
        KEEP(*(.bss.kernel_size))
        KEEP(*(.bss.kernel_addr))
        bss_end = .;
    }

    /* The probability table grows upward from here; the stream's header sets its length. */
    stack_top = bss_end + STACK_SIZE;

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .comment .note.*) }

    /* Whatever else would take up memory, kept even when unused so that the link can refuse it. */
    .stray : {
        KEEP(*(.data* .rodata* .bss* .sdata* .sbss* .tdata* .tbss* .init_array* .ctors* COMMON))
        INPUT_SECTION_FLAGS(SHF_ALLOC) *(*)
    }
}

ASSERT(LOAD_ADDRESS + ROOM == LINK_BASE && KERNEL_ADDRESS + ROOM == LINK_BASE,
       "ROOM must reach from both the load address and the kernel address to the link base")
ASSERT(startup == LINK_BASE, "startup must come first: the firmware enters the image's first byte")
ASSERT(bss_end - bss_start == BSS_SIZE, MESSAGE(the globals must fill exactly BSS_SIZE bytes))
ASSERT(SIZEOF(.stray) == 0, "stray data: the loader holds only code, IMAGE_TEXT texts and its eight globals")
ASSERT(stream_end - stream_start >= STREAM_HEADER_SIZE,
       MESSAGE(the linked stream is shorter than its STREAM_HEADER_SIZE-byte header: run make clean))
ASSERT(bss_start - LINK_BASE <= ROOM,
       MESSAGE(the image is too long to move without overlap: the limit for loader and KERNEL together is ROOM bytes))
