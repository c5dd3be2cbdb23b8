/* A kernel is a flat binary, linked for the kernel address and entered at its first byte. */
#include "image/memory_map.h"

ENTRY(demo_entry)

SECTIONS
{
    .text KERNEL_ADDRESS : { *(.text.demo_entry) *(.text .text.* .texts .rodata .rodata.*) }
    demo_stack_top = ALIGN(8) + STACK_SIZE;

    /DISCARD/ : { *(.MIPS.abiflags .reginfo) }
}
