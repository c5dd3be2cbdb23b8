#include "console/console.h"

void console_write(uint32_t /*unused*/, const char* text, int32_t length) {
  // This is how lp_Print closes every format.
  if (length == 1 && text[0] == '\0') {
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    const int8_t byte = text[i];
    uart_putc(byte);
    if (byte == '\n') {
      uart_putc('\r');
    }
  }
}
