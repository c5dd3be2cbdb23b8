// The serial console. It keeps no state and leaves the UART's settings as the firmware made them.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// The most that one field, or one run of literal text, may hold.
constexpr int32_t field_capacity = 256;

extern "C" {

// Sends the low byte of `character`, and returns once the UART has taken it.
void uart_putc(int32_t character);

// Sends `length` bytes with a CR after every LF. A lone NUL sends nothing.
void console_write(uint32_t unused, const char* text, int32_t length);

// Writes one number into `buf`, with no NUL, and returns the field's length. If that is more than
// field_capacity, `buf` holds no field, but nothing is stored past that many bytes.
int32_t format_number(char* buf, uint32_t value, uint32_t base, int32_t negative, int32_t width,
                      int32_t left_adjust, char pad_char, int32_t upper_case);

// A conversion is %[l][-][0][width][.precision]letter, in that order only; "l" and the precision
// change nothing. The letters d D u U o O x X b c s take one word each, and any other prints
// itself. A field or run longer than field_capacity stops the loader for good.
void lp_Print(const char* fmt, va_list ap);
void console_printf(const char* fmt, ...);
}
