// The loader promises a kernel nothing of sp, so the demo brings its own stack.
#include "image/memory_map.h"

        .set    noreorder
        .section .text.demo_entry, "ax"
        .globl  demo_entry
demo_entry:
        la      $sp, demo_stack_top - ARGUMENT_SAVE_AREA
        j       demo_main
         nop
