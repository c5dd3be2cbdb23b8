// The firmware's way in. Until its last jump this runs wherever the firmware put the image, so every
// branch is relative. It writes only t0 to t3, at, ra and sp: a0 to a3 belong to the kernel.
#include "image/cache.h"
#include "image/memory_map.h"

#define zero $0
#define t0 $8
#define t1 $9
#define t2 $10
#define t3 $11
#define sp $29
#define ra $31

#define CP0_COUNT $9
#define CP0_COMPARE $11
#define CP0_STATUS $12
#define CP0_CAUSE $13
#define CP0_CONFIG $16
#define CP0_WATCHLO $18
#define CP0_WATCHHI $19

#define STATUS_CU0 0x10000000
#define STATUS_KSU_ERL_EXL_IE 0x1f
#define CONFIG_K0 7
#define K0_CACHEABLE_WRITE_BACK 3

        .set    noreorder
        .section .text.startup_entry, "ax"
        .globl  startup
        .type   startup, @function
startup:
        // The firmware may leave a watchpoint armed or a software interrupt pending.
        mtc0    zero, CP0_WATCHLO
        mtc0    zero, CP0_WATCHHI
        mtc0    zero, CP0_CAUSE

        // Kernel mode with interrupts off. BEV stays, since the loader has no vectors of its own.
        mfc0    t0, CP0_STATUS
        li      t1, STATUS_CU0 | STATUS_KSU_ERL_EXL_IE
        or      t0, t0, t1
        xori    t0, t0, STATUS_KSU_ERL_EXL_IE
        mtc0    t0, CP0_STATUS
        ehb

        // Everything from here on runs in KSEG0, which the firmware may have left uncached.
        mfc0    t0, CP0_CONFIG
        li      t1, ~CONFIG_K0
        and     t0, t0, t1
        ori     t0, t0, K0_CACHEABLE_WRITE_BACK
        mtc0    t0, CP0_CONFIG
        nop

        // Writing Compare also withdraws a pending timer interrupt.
        mtc0    zero, CP0_COUNT
        mtc0    zero, CP0_COMPARE
        ehb

        // Only a branch-and-link can tell where this code runs: t0 becomes its displacement.
        la      t0, .Lanchor
        bal     .Lanchor
         nop
.Lanchor:
        subu    t0, ra, t0
        beqz    t0, .Lin_place
         nop

        // The kernel will be unpacked over this copy. The link keeps the two ranges apart.
        li      t1, LINK_BASE
        addu    t0, t0, t1
        la      t2, bss_start
1:      lw      t3, 0(t0)
        addiu   t1, t1, 4
        sw      t3, -4(t1)
        slt     t3, t1, t2
        bnez    t3, 1b
         addiu  t0, t0, 4

        // The new copy may still sit in the data cache, where instruction fetches do not look.
        // Both ends of the range lie on line boundaries.
        li      t0, LINK_BASE
        beq     t0, t2, 2f
         nop
1:      cache   HIT_WRITEBACK_INVALIDATE_D, 0(t0)
        cache   HIT_INVALIDATE_I, 0(t0)
        addiu   t0, t0, CACHE_LINE_SIZE
        bne     t0, t2, 1b
         nop
2:      sync

        // The BSS is no part of the image, so it holds whatever RAM held.
.Lin_place:
        la      t0, bss_start
        la      t1, bss_end
        b       2f
         nop
1:      sw      zero, 0(t0)
        addiu   t0, t0, 4
2:      bne     t0, t1, 1b
         nop

        // An absolute jump, to leave the first copy for good.
        la      sp, stack_top - ARGUMENT_SAVE_AREA
        la      t0, loader_run
        jr      t0
         nop
        .size   startup, . - startup
