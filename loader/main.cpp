// The boot, from the banner to the jump into the kernel.
#include "console/console.h"
#include "console/halt.h"
#include "image/cache.h"
#include "image/layout.h"
#include "image/memory_map.h"
#include "loader/globals.h"
#include "loader/stream_header.h"
#include "loader/unpack.h"

namespace {

IMAGE_TEXT banner_text[] = "\n\nTrelvan kernel loader for AR7XXX/AR9XXX\n";
IMAGE_TEXT copyright_text[] = "Copyright (C) 2026 The Trelvan loader authors\n";
IMAGE_TEXT bad_properties_text[] = "Incorrect LZMA stream properties!\n";
IMAGE_TEXT halted_text[] = "\nSystem halted!\n";
IMAGE_TEXT unpacking_text[] = "Decompressing kernel... ";
IMAGE_TEXT done_text[] = "done!\n";
IMAGE_TEXT failed_text[] = "failed, ";
IMAGE_TEXT data_error_text[] = "data error!\n";
IMAGE_TEXT starting_text[] = "Starting kernel at %08x...\n\n";

[[noreturn]] void halt_because(const char* reason) {
  console_printf(reason);
  console_printf(halted_text);
  halt();
}

// The kernel may still sit in the data cache, and the instruction cache may still hold the loader's
// first copy, which ran at this same address. `size` is at least 1.
void flush_caches(uint32_t address, uint32_t size) {
  constexpr uint32_t line_mask = ~uint32_t{CACHE_LINE_SIZE - 1};
  const uint32_t end = ((address + size - 1) & line_mask) + CACHE_LINE_SIZE;
  uint32_t line = address & line_mask;
  do {
    asm volatile("cache %1, 0(%0)\n\tcache %2, 0(%0)"
                 :
                 : "r"(line), "i"(HIT_WRITEBACK_INVALIDATE_D), "i"(HIT_INVALIDATE_I)
                 : "memory");
    line += CACHE_LINE_SIZE;
  } while (line != end);
}

// A plain jump, which C++ cannot ask for: a call would offer the kernel a way back.
[[noreturn]] void enter_kernel(uint32_t entry, const volatile uint32_t (&boot_arguments)[4]) {
  register uint32_t a0 asm("a0") = boot_arguments[0];
  register uint32_t a1 asm("a1") = boot_arguments[1];
  register uint32_t a2 asm("a2") = boot_arguments[2];
  register uint32_t a3 asm("a3") = boot_arguments[3];
  asm volatile(".set push\n\t.set noreorder\n\tjr %0\n\tnop\n\t.set pop"
               :
               : "r"(entry), "r"(a0), "r"(a1), "r"(a2), "r"(a3)
               : "memory");
  __builtin_unreachable();
}

}  // namespace

extern "C" [[noreturn]] void loader_run(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // Volatile holds them in this frame, and not in registers that every callee saves again.
  const volatile uint32_t boot_arguments[] = {a0, a1, a2, a3};

  console_printf(banner_text);
  console_printf(copyright_text);

  kernel_addr = KERNEL_ADDRESS;
  if (read_stream_header() == header_result::rejected) {
    halt_because(bad_properties_text);
  }

  console_printf(unpacking_text);
  // A size of 0 unpacks without fault, but leaves no kernel to enter.
  if (unpack_kernel() == unpack_result::data_error || kernel_size == 0) {
    console_printf(failed_text);
    halt_because(data_error_text);
  }
  console_printf(done_text);

  const uint32_t entry = kernel_addr;
  flush_caches(entry, kernel_extent());
  console_printf(starting_text, entry);
  enter_kernel(entry, boot_arguments);
}
