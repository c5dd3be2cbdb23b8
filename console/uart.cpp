#include "console/console.h"

namespace {

// A 16550 with its registers one word apart, reached through KSEG1 so that no access is cached.
constexpr uintptr_t uart_base = 0xB8020000;
constexpr uintptr_t transmit_holding_register = 0x00;
constexpr uintptr_t line_status_register = 0x14;
constexpr uint32_t holding_register_empty = 0x20;

volatile uint32_t* uart(uintptr_t offset) {
  return reinterpret_cast<volatile uint32_t*>(uart_base + offset);
}

void wait_until_empty() {
  while ((*uart(line_status_register) & holding_register_empty) == 0) {
  }
}

}  // namespace

void uart_putc(int32_t character) {
  wait_until_empty();
  *uart(transmit_holding_register) = character;
  // The kernel may clear the FIFO, so the last character must have left it. It may still be
  // shifting out on the line.
  wait_until_empty();
}
