#include "loader/libc/string.h"

// The decoder copies only the last few bytes of a stream that ends too soon, so small beats fast.
void* memcpy(void* to, const void* from, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    static_cast<char*>(to)[i] = static_cast<const char*>(from)[i];
  }
  return to;
}
