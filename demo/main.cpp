// The kernel that the default image carries: it shows what the firmware passed, and stops.
#include "console/console.h"
#include "console/halt.h"

extern "C" [[noreturn]] void demo_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  console_printf("Demo kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
  halt();
}
