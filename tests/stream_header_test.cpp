/*
 * Calls read_stream_header and stream_read_byte on a board and checks the variables they leave in
 * the BSS. read_header soils those variables, puts a header at the stream's start and returns the
 * routine's verdict. A word that still reads as untouched afterwards was therefore not written.
 */
#include "tests/support.h"

namespace {

using namespace std::string_literals;

constexpr uint32_t accepted = 0, rejected = 1;
constexpr uint32_t untouched = 0xA5A5A5A5;

class StreamHeader : public testing::Test {
 protected:
  uint32_t read_header(const bytes& header) {
    board.write(image.symbol("bss_start"), dirt(32));
    board.write(start, header);
    EXPECT_EQ(board.call("read_stream_header").how, arrived);
    // Reading a header must cause no processor events, whether it is accepted or not.
    EXPECT_THAT(board.events(), testing::IsEmpty());
    return board.reg(sim::v0);
  }

  // The order matters: start and board are both initialized from image.
  const sim::image image = image_with(stream_of_length(100));
  const uint32_t start = image.symbol("stream_start");
  loaded_board board{image};
};

TEST_F(StreamHeader, SplitsEveryValidPropertiesByteAndRejectsTheRest) {
  // The byte is (pb * 5 + lp) * 9 + lc, so the loops count it up from 0 to 224; 93, for example,
  // means pb 2, lp 0, lc 3. Of the stream's 100 bytes, 87 are left after the header.
  uint32_t properties = 0;
  for (uint32_t pb = 0; pb <= 4; ++pb) {
    for (uint32_t lp = 0; lp <= 4; ++lp) {
      for (uint32_t lc = 0; lc <= 8; ++lc, ++properties) {
        SCOPED_TRACE(properties);
        EXPECT_EQ(read_header(header(7, properties)), accepted);
        EXPECT_THAT(globals(board, image),
                    testing::ElementsAre(87, start + 13, lc, lp, pb, untouched, 7, untouched));
      }
    }
  }
  // Goes on at 225, the first byte that no valid triple gives. Even then the cursor has moved and
  // the size is stored; only lc, lp and pb stay untouched.
  for (; properties <= 255; ++properties) {
    SCOPED_TRACE(properties);
    EXPECT_EQ(read_header(header(7, properties)), rejected);
    EXPECT_THAT(globals(board, image), testing::ElementsAre(87, start + 13, untouched, untouched,
                                                            untouched, untouched, 7, untouched));
  }
}

TEST_F(StreamHeader, TakesTheSizesLowHalfAndTestsNeitherSize) {
  // Bytes 5 to 8 hold the size, low byte first: 71 18 F3 00 is 0x00F31871, or 15,931,505. The four
  // bytes after them may be anything, and so may the dictionary size in bytes 1 to 4.
  const std::pair<bytes, uint32_t> cases[] = {
      {"\x6D\x00\x00\x80\x00\x71\x18\xF3\x00\x00\x00\x00\x00"s, 15'931'505},
      {"\x5D\x00\x00\x00\x00\x01\x02\x03\x04\xFF\xFF\xFF\xFF"s, 0x04030201},
      {"\x5D" + bytes(12, '\xFF'), 0xFFFFFFFF},
      {bytes(13, '\0'), 0},
  };
  for (const auto& [given, size] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(read_header(given), accepted);
    EXPECT_EQ(board.read_word(image.symbol("kernel_size")), size);
  }
}

TEST_F(StreamHeader, ReadsOneUnsignedByteThroughTheCursor) {
  // The top bit of 0xE9 is set, so a sign-extending load would return 0xFFFFFFE9.
  board.write(spare_ram, "\xE9");
  board.write_word(image.symbol("stream_pos"), spare_ram);
  board.write_word(image.symbol("stream_left"), 1);
  ASSERT_EQ(board.call("stream_read_byte").how, arrived);
  EXPECT_EQ(board.reg(sim::v0), 0xE9);
  EXPECT_EQ(board.read_word(image.symbol("stream_pos")), spare_ram + 1);
  EXPECT_EQ(board.read_word(image.symbol("stream_left")), 0);
}

}  // namespace
