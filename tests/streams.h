// Packed streams for the tests: from the real packers, or written one operation at a time.
#pragma once

#include <map>
#include <tuple>

#include "tests/support.h"

// Seeded data with literals, runs, and repeats from near and far.
bytes sample(size_t length);

bytes packed_by_lzma_alone(const bytes& data, const std::string& options = "");
bytes packed_by_xz(const bytes& data);

// `stream` with another size in its header.
bytes with_size(bytes stream, uint32_t size);

// Writes what no packer would, such as a match with nothing to copy. lc, lp and pb are all 0.
class stream_writer {
 public:
  stream_writer& literals(const bytes& text);  // not after a match or a repeat
  stream_writer& match(uint32_t distance, uint32_t length);
  stream_writer& repeat_second_last(uint32_t length);
  stream_writer& repeat_one_byte();
  stream_writer& end_marker() { return match(0, 2); }

  // `length` equal bytes, at least 3.
  stream_writer& run(char byte, uint32_t length);

  // Leaves the decoder's code at 1 after the last operation, where a packer leaves 0.
  stream_writer& spoil_final_code();

  bytes stream(uint32_t size) const { return header(size) + coded_; }

  // Whether the last byte is one that only the decoder's closing test asks for.
  bool last_byte_is_unread() const { return last_bit_shifted_; }

 private:
  enum class model { is_match, is_repeat, which_repeat, is_long, literal, length, slot, footer };

  void add(uint32_t amount);
  void narrow(uint32_t range);
  void bit(model which, uint32_t context, uint32_t node, bool value);
  void tree(model which, uint32_t context, int bits, uint32_t value, bool low_bit_first = false);
  void length(bool of_repeat, uint32_t length);
  void begin_repeat();

  bytes coded_ = bytes(5, '\0');  // the low end of the range, as one long number
  uint32_t range_ = 0xFFFFFFFF;
  uint32_t state_ = 0;
  bool last_bit_shifted_ = false;
  std::map<std::tuple<model, uint32_t, uint32_t>, uint32_t> probabilities_;
};
