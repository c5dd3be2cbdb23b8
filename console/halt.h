#pragma once

// A branch to itself. Interrupts are off, so only a reset ends it.
[[noreturn]] inline void halt() {
  for (;;) {
    // C++ may assume that a loop without effects ends.
    asm volatile("");
  }
}
