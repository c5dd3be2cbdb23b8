/*
 * Turns a format and its arguments into console output, piece by piece. lp_Print sends the literal
 * run before each "%", parses the conversion after it and builds the padded field in one stack
 * buffer, which the next field overwrites. The field builders report a length even when they
 * stored nothing, so write_or_stop has to judge each field before console_write sees it.
 */
#include "console/console.h"
#include "console/halt.h"
#include "image/layout.h"

namespace {

IMAGE_TEXT closing_text[] = "";
IMAGE_TEXT fatal_text[] = "fatal error in lp_Print!";

struct conversion {
  bool left_adjust = false;
  char pad_char = ' ';
  int32_t width = 0;
  const char* letter = nullptr;
};

void write_or_stop(const char* text, int32_t length) {
  if (length > field_capacity) {
    console_write(0, fatal_text, sizeof fatal_text - 1);
    halt();
  }
  console_write(0, text, length);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads from the byte after a "%" up to the conversion's letter.
conversion read_conversion(const char* at) {
  conversion result;
  if (*at == 'l') {
    ++at;
  }
  if (*at == '-') {
    result.left_adjust = true;
    ++at;
  }
  if (*at == '0') {
    result.pad_char = '0';
    ++at;
  }
  for (; is_digit(*at); ++at) {
    // A width that is too large already stops growing, so it can never wrap round to a small one.
    if (result.width <= field_capacity) {
      // The width in "%9999d" goes 9, 99, 999 and stays there, still over the limit. Growth from
      // 256 itself ends at 2569 at most.
      result.width = result.width * 10 + (*at - '0');
    }
  }
  if (*at == '.') {
    do {
      ++at;
    } while (is_digit(*at));
  }
  result.letter = at;
  return result;
}

// Gives 0 for a letter that is no numeric conversion.
uint32_t base_of(char letter) {
  switch (letter) {
    case 'b':
      return 2;
    case 'o':
    case 'O':
      return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
      return 10;
    case 'x':
    case 'X':
      return 16;
    default:
      return 0;
  }
}

// Like format_number, these two return the field's length, even when it is too long to store.
int32_t number_field(char* field, const conversion& how, uint32_t base, uint32_t word) {
  const char letter = *how.letter;
  const bool negative = (letter == 'd' || letter == 'D') && static_cast<int32_t>(word) < 0;
  // Negating the unsigned word is defined even for the lowest integer: 0x80000000 stays 0x80000000
  // and prints as -2147483648.
  return format_number(field, negative ? -word : word, base, negative, how.width, how.left_adjust,
                       how.pad_char, letter == 'X');
}

int32_t text_field(char* field, const conversion& how, const char* text, int32_t text_length) {
  const int32_t length = how.width > text_length ? how.width : text_length;
  if (length <= field_capacity) {
    // A width of 5 and the text "abc" give first = 2, so two blanks come before the text. Blanks
    // fill the field even under a 0 flag, and a longer text widens it rather than being cut.
    const int32_t first = how.left_adjust ? 0 : length - text_length;
    for (int32_t i = 0; i < length; ++i) {
      field[i] = i >= first && i < first + text_length ? text[i - first] : ' ';
    }
  }
  return length;
}

int32_t length_before(const char* text, char stop) {
  int32_t length = 0;
  while (text[length] != stop && text[length] != '\0') {
    ++length;
  }
  return length;
}

}  // namespace

void lp_Print(const char* fmt, va_list ap) {
  char field[field_capacity];
  for (;;) {
    const int32_t run = length_before(fmt, '%');
    write_or_stop(fmt, run);
    if (fmt[run] == '\0') {
      break;
    }

    const conversion how = read_conversion(fmt + run + 1);
    fmt = how.letter;
    // The format may end inside a conversion. Stepping on would pass the NUL, so the next pass
    // finds an empty run here and ends.
    if (*fmt == '\0') {
      continue;
    }

    if (const uint32_t base = base_of(*fmt)) {
      write_or_stop(field, number_field(field, how, base, va_arg(ap, uint32_t)));
    } else if (*fmt == 'c') {
      const char character = va_arg(ap, uint32_t);
      write_or_stop(field, text_field(field, how, &character, 1));
    } else if (*fmt == 's') {
      const char* text = va_arg(ap, const char*);
      write_or_stop(field, text_field(field, how, text, length_before(text, '\0')));
    } else {
      // No argument is taken, so "%%" leaves the later conversions in step with theirs.
      console_write(0, fmt, 1);
    }
    ++fmt;
  }
  console_write(0, closing_text, 1);
}

void console_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  lp_Print(fmt, ap);
  va_end(ap);
}
