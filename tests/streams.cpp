/*
 * Makes packed streams in two ways: by running real packers in the shell, and by coding single
 * LZMA operations with stream_writer. An operation becomes a row of yes-or-no decisions, which
 * tree and length pass on to bit. There add raises the low end kept in coded_, and narrow shrinks
 * the range. state_ and probabilities_ carry over from one operation to the next, so the calls
 * must come in the order in which the stream is decoded.
 */
#include "tests/streams.h"

#include <bit>
#include <random>

namespace {

bytes packed_by(const std::string& command, const bytes& data) {
  scratch_file("plain", data);
  const command_result result = shell("cd " + shell_word(scratch("")) + " && " + command);
  if (result.status != 0) {
    throw std::runtime_error(result.output);
  }
  return sim::read_file(scratch("packed"));
}

}  // namespace

bytes sample(size_t length) {
  std::mt19937 random(1);
  // These six bytes make distances up to 6 valid from the first round.
  bytes data = "sample";
  while (data.size() < length) {
    const size_t distance = 1 + random() % (random() % 2 ? data.size() : 6);
    for (size_t count = random() % (random() % 16 ? 12 : 300); count > 0; --count) {
      // Copies byte by byte, so a count above the distance repeats what was just added; distance 1
      // gives a run.
      data += data[data.size() - distance];
    }
    for (size_t count = random() % 6; count > 0; --count) {
      data += static_cast<char>(random());
    }
  }
  return data.substr(0, length);
}

bytes packed_by_lzma_alone(const bytes& data, const std::string& options) {
  return packed_by("lzma_alone e plain packed " + options, data);
}

bytes packed_by_xz(const bytes& data) {
  return packed_by("xz --format=lzma <plain >packed", data);
}

bytes with_size(bytes stream, uint32_t size) {
  // Replaces all eight bytes of the size, as the upper four depend on it too.
  return stream.replace(5, 8, header(size).substr(5));
}

stream_writer& stream_writer::literals(const bytes& text) {
  if (state_ != 0) {
    throw std::logic_error("a literal after a match is coded differently");
  }
  for (const uint8_t byte : text) {
    bit(model::is_match, state_, 0, false);
    tree(model::literal, 0, 8, byte);
  }
  return *this;
}

stream_writer& stream_writer::match(uint32_t distance, uint32_t count) {
  bit(model::is_match, state_, 0, true);
  bit(model::is_repeat, state_, 0, false);
  length(false, count);
  state_ = state_ < 7 ? 7 : 10;

  // Distance 100 gives field 99, which has 7 bits: 5 footer bits and slot 2 * 5 + 3 = 13. Distance
  // 0, the end marker, wraps to 0xFFFFFFFF and slot 63.
  const uint32_t field = distance - 1;
  const int footer_bits = field < 4 ? 0 : std::bit_width(field) - 2;
  const uint32_t slot = 2 * footer_bits + (field >> footer_bits);
  tree(model::slot, std::min(count - 2, 3u), 6, slot);
  if (slot < 14) {
    tree(model::footer, slot, footer_bits, field, true);
    return *this;
  }
  // From slot 14 on, the bits above the lowest four are coded as even halves of the range, without
  // a probability.
  for (int i = footer_bits - 1; i >= 4; --i) {
    add(field >> i & 1 ? range_ / 2 : 0);
    narrow(range_ / 2);
  }
  tree(model::footer, 14, 4, field, true);
  return *this;
}

stream_writer& stream_writer::repeat_second_last(uint32_t count) {
  begin_repeat();
  bit(model::which_repeat, state_, 0, true);
  bit(model::which_repeat, state_, 1, false);
  length(true, count);
  state_ = state_ < 7 ? 8 : 11;
  return *this;
}

stream_writer& stream_writer::repeat_one_byte() {
  begin_repeat();
  bit(model::which_repeat, state_, 0, false);
  bit(model::is_long, state_, 0, false);
  state_ = state_ < 7 ? 9 : 11;
  return *this;
}

stream_writer& stream_writer::run(char byte, uint32_t count) {
  literals(bytes(1, byte));
  // Steps of 256 leave at least 18 for the last match, where steps of 273 could leave 1, which is
  // too short. A run of 1000 is a literal, three matches of 256 and one of 231.
  for (--count; count > 273; count -= 256) {
    match(1, 256);
  }
  return match(1, count);
}

stream_writer& stream_writer::spoil_final_code() {
  add(1);
  return *this;
}

void stream_writer::add(uint32_t amount) {
  // 64 bits, because amount plus a byte can pass 32. The carry moves toward the front: 00 FF plus
  // 1 becomes 01 00.
  uint64_t carry = amount;
  for (auto byte = coded_.rbegin(); carry != 0; ++byte, carry >>= 8) {
    carry += static_cast<uint8_t>(*byte);
    *byte = static_cast<char>(carry);
  }
}

void stream_writer::narrow(uint32_t range) {
  range_ = range;
  // One shift is enough, since probabilities stay between 31 and 2017 and neither part gets too
  // small.
  last_bit_shifted_ = range_ < 1 << 24;
  if (last_bit_shifted_) {
    range_ <<= 8;
    coded_ += '\0';
  }
}

void stream_writer::bit(model which, uint32_t context, uint32_t node, bool value) {
  uint32_t& probability = probabilities_.try_emplace({which, context, node}, 1024).first->second;
  // A zero takes the lower part of the range and a one the upper. The bound must use the old
  // probability: from 1024, a one leads to 992 and a zero to 1056.
  const uint32_t bound = (range_ >> 11) * probability;
  probability = value ? probability - probability / 32 : probability + (2048 - probability) / 32;
  add(value ? bound : 0);
  narrow(value ? range_ - bound : bound);
}

void stream_writer::tree(model which, uint32_t context, int bits, uint32_t value,
                         bool low_bit_first) {
  // The node is a 1 followed by the bits so far, so 6 in three bits visits nodes 1, 3 and 7, or 1,
  // 2 and 5 with the low bit first.
  uint32_t node = 1;
  for (int i = 0; i < bits; ++i) {
    const bool next = value >> (low_bit_first ? i : bits - 1 - i) & 1;
    bit(which, context, node, next);
    node = 2 * node + next;
  }
}

// Lengths come in three classes. Node 0, which a tree leaves free, says whether to pass a class by.
void stream_writer::length(bool of_repeat, uint32_t count) {
  // Contexts 0 to 2 serve matches and 3 to 5 repeats. The classes hold 2 to 9, 10 to 17 and 18 to
  // 273; a larger count would lose its top bit.
  uint32_t context = of_repeat ? 3 : 0;
  for (const uint32_t first : {2, 10}) {
    bit(model::length, context, 0, count >= first + 8);
    if (count < first + 8) {
      return tree(model::length, context, 3, count - first);
    }
    ++context;
  }
  tree(model::length, context, 8, count - 18);
}

void stream_writer::begin_repeat() {
  bit(model::is_match, state_, 0, true);
  bit(model::is_repeat, state_, 0, true);
}
