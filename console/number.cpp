#include "console/console.h"

namespace {

void reverse(char* first, char* last) {
  for (; first < last; ++first, --last) {
    const char kept = *first;
    *first = *last;
    *last = kept;
  }
}

}  // namespace

// Division yields the last digit first, so the field is built back to front and then turned round.
int32_t format_number(char* buf, uint32_t value, uint32_t base, int32_t negative, int32_t width,
                      int32_t left_adjust, char pad_char, int32_t upper_case) {
  if (width > field_capacity) {
    return width;
  }

  const char ten = upper_case ? 'A' : 'a';
  int32_t length = 0;
  do {
    const uint32_t digit = value % base;
    buf[length++] = digit < 10 ? '0' + digit : ten + (digit - 10);
    value /= base;
  } while (value != 0);

  if (negative) {
    // Zeros belong between the sign and the digits; any other fill stands outside the sign.
    while (!left_adjust && pad_char == '0' && length + 1 < width) {
      buf[length++] = '0';
    }
    buf[length++] = '-';
  }

  const int32_t number_length = length;
  while (length < width) {
    buf[length++] = left_adjust ? ' ' : pad_char;
  }
  reverse(buf, buf + (left_adjust ? number_length : length) - 1);
  return length;
}
