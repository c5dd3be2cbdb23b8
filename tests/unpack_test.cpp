/*
 * Runs the boot image's LZMA unpacking on a simulated board, over streams from real packers and
 * streams built operation by operation. Most tests hand a table of rows to expect_outcomes, which
 * loads a fresh board for each row, calls read_stream_header and then unpack_kernel, and compares
 * the result code and memory with the row. Rows share no board state, so their order does not
 * matter. The last test makes the same two calls itself, because it inspects the decoder's
 * probability table instead of the output.
 */
#include "tests/streams.h"

namespace {

// The codes unpack_kernel leaves in v0.
constexpr uint32_t success = 0, data_error = 1;

// For a data_error row, output is what was written before the decoder stopped, so partial output
// is checked too.
struct unpack_case {
  const char* name;
  bytes stream;
  uint32_t result;
  bytes output;
};

// The kernel area must hold the output, and be as dirty as before directly after it.
void expect_outcomes(const std::vector<unpack_case>& cases) {
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const sim::image image = image_with(row.stream);
    loaded_board board(image);
    // ASSERT_EQ returns from the whole function, so a call that does not arrive also skips the
    // rows after this one. The EXPECT checks below let the loop go on.
    ASSERT_EQ(board.call("read_stream_header").how, arrived);
    ASSERT_EQ(board.call("unpack_kernel").how, arrived);
    EXPECT_EQ(board.reg(sim::v0), row.result);
    // The word at offset 12 must hold stack_top, the address at which the last test reads the
    // probability table.
    EXPECT_EQ(board.read_word(image.symbol("decoder_state") + 12), image.symbol("stack_top"));

    // At most 300 bytes after the output are compared, fewer near the end of the room and none
    // when the output fills it. An output longer than room would make the unsigned subtraction
    // wrap.
    const bytes area = row.output + dirt(std::min<size_t>(300, room - row.output.size()));
    EXPECT_TRUE(board.read(load_address, area.size()) == area);
    // The program's own bytes must be unchanged after unpacking.
    EXPECT_TRUE(board.read(link_base, image.raw.size()) == image.raw);
    EXPECT_THAT(board.events(), testing::IsEmpty());
  }
}

// The count must not exceed the stream's size, as the unsigned subtraction would wrap.
bytes cut(const bytes& stream, size_t count) {
  return stream.substr(0, stream.size() - count);
}

// The shortest start of the sample whose stream does, or does not, end in a byte left unread.
bytes text_whose_last_byte_is(bool unread) {
  // Starting at two leaves at least one byte of expected output after the callers cut one off.
  size_t length = 2;
  while (stream_writer().literals(sample(length)).last_byte_is_unread() != unread) {
    ++length;
  }
  return sample(length);
}

// The lc and lp options run from one set of literal probabilities to 2^(8+4) = 4096 sets.
TEST(Unpack, GivesBackWhatTheRealPackersPacked) {
  const bytes data = sample(200'000);
  expect_outcomes({
      {"lzma_alone", packed_by_lzma_alone(data), success, data},
      {"smallest", packed_by_lzma_alone(data, "-lc0 -lp0 -pb0"), success, data},
      {"for MIPS code", packed_by_lzma_alone(data, "-lc1 -lp2 -pb2"), success, data},
      {"largest", packed_by_lzma_alone(data, "-lc8 -lp4 -pb4"), success, data},
      {"one byte", packed_by_lzma_alone("k"), success, "k"},
      {"xz", packed_by_xz(data), success, data},
  });
}

TEST(Unpack, StopsAtTheSizeOrAtAnEarlierMarker) {
  // A new writer for each row, so operations added in one row do not reach another. In "repeats",
  // the match at distance 2 gives "abcbc", the second-last distance is still the initial 1 and
  // adds "cc", and the one-byte repeat adds the last "c".
  const auto abc = [] { return stream_writer().literals("abc"); };
  expect_outcomes({
      {"size 0", header(0) + "\1\2\3\4\5", success, ""},
      {"size below the data", abc().stream(2), success, "ab"},
      {"size inside a match", abc().match(3, 20).stream(6), success, "abcabc"},
      {"marker before the size", abc().end_marker().stream(1003), success, "abc"},
      {"marker first", stream_writer().end_marker().stream(100), success, ""},
      {"half a marker after the size", cut(abc().end_marker().stream(3), 2), success, "abc"},
      {"bad match after the size", abc().match(9, 2).stream(3), success, "abc"},
      {"input left over", abc().stream(3) + bytes(50, '\xFF'), success, "abc"},
      {"distance to the first byte", abc().match(3, 2).stream(5), success, "abcab"},
      {"longest match, cut", abc().match(1, 273).stream(4), success, "abcc"},
      {"longest match", stream_writer().run('k', 274).stream(274), success, bytes(274, 'k')},
      {"repeats", abc().match(2, 2).repeat_second_last(2).repeat_one_byte().stream(8), success,
       "abcbcccc"},
  });
}

TEST(Unpack, ReportsEachDataError) {
  // Both texts lose their last byte in the expected output when the stream is one byte short,
  // whether or not that byte would have been read.
  const bytes unread = text_whose_last_byte_is(true), read = text_whose_last_byte_is(false);
  const auto one_short = [](const bytes& text) {
    return cut(stream_writer().literals(text).stream(text.size()), 1);
  };
  // After 1000 bytes, a distance of 1 << 20 points far before the start of the output, so the
  // match must be refused and the 1000 bytes kept.
  const bytes far = sample(1000);
  // An operation for which the input runs out is left unwritten.
  expect_outcomes({
      {"no input", header(1), data_error, ""},
      {"four bytes, size 0", header(0) + bytes(4, '\0'), data_error, ""},
      {"five bytes, size 1", header(1) + bytes(5, '\0'), data_error, ""},
      {"input ends in the loop", one_short(read), data_error, cut(read, 1)},
      {"closing test", one_short(unread), data_error, cut(unread, 1)},
      {"size beyond the data", stream_writer().literals("abc").stream(1003), data_error, "abc"},
      {"marker cut short", cut(stream_writer().literals("a").end_marker().stream(9), 1), data_error,
       "a"},
      {"match at 0", stream_writer().match(1, 2).stream(2), data_error, ""},
      {"distance 2 at 1", stream_writer().literals("a").match(2, 2).stream(3), data_error, "a"},
      {"far match", stream_writer().literals(far).match(1 << 20, 2).stream(1002), data_error, far},
      {"repeat at 0", stream_writer().repeat_second_last(2).stream(2), data_error, ""},
      {"one-byte repeat at 0", stream_writer().repeat_one_byte().stream(1), data_error, ""},
  });
}

// The decoder's own one-call routine would refuse each of these.
TEST(Unpack, IgnoresTheFirstByteTheDictionarySizeAndTheFinalCode) {
  // The header takes 13 bytes: properties at 0, dictionary size at 1 to 4, unpacked size at 5 to
  // 12. Offset 13 is therefore the first byte of the packed data.
  const bytes data = sample(50'000), stream = packed_by_lzma_alone(data);
  const stream_writer spoilt = stream_writer().literals("abc").end_marker().spoil_final_code();
  // The literals and the run make room - 2 bytes, so the match reaches back to the very first byte
  // and its two bytes fill the room exactly.
  const bytes farthest =
      stream_writer().literals("ab").run('k', room - 4).match(room - 2, 2).stream(room);
  expect_outcomes({
      {"first byte 0x55", bytes(stream).replace(13, 1, "\x55"), success, data},
      {"dictionary size 0", bytes(stream).replace(1, 4, 4, '\0'), success, data},
      {"distance across the room", farthest, success, "ab" + bytes(room - 4, 'k') + "ab"},
      {"code 1 at an early marker", spoilt.stream(100), success, "abc"},
      {"code 1 at a needed marker", spoilt.stream(unstated), success, "abc"},
  });
}

TEST(Unpack, NeverPassesTheRoomAndNeedsAMarkerWhenTheSizeDoes) {
  const stream_writer filled = stream_writer().run('k', room);
  // Returns a copy, so each row can append operations while filled stays as it is.
  const auto full = [&] { return filled; };
  const stream_writer overfilled = stream_writer().run('k', room + 1).end_marker();
  const bytes kernel(room, 'k');
  // A size up to room ends decoding by itself. A larger or unstated size is not refused at once,
  // but when the room is full the next operation must be the marker; even one more byte is an
  // error. A marker before any output is an error with size room + 1, yet a success with size
  // room.
  expect_outcomes({
      {"size is the room", overfilled.stream(room), success, kernel},
      {"marker inside", stream_writer().literals("a").end_marker().stream(room + 1), success, "a"},
      {"marker first", stream_writer().end_marker().stream(room + 1), data_error, ""},
      {"marker first, size is the room", stream_writer().end_marker().stream(room), success, ""},
      {"marker directly after", full().end_marker().stream(unstated), success, kernel},
      {"no marker", full().stream(room + 1), data_error, kernel},
      {"match across the end", overfilled.stream(room + 1), data_error, kernel},
      {"match after", full().match(1, 2).end_marker().stream(unstated), data_error, kernel},
      {"byte after", full().repeat_one_byte().end_marker().stream(unstated), data_error, kernel},
  });
}

TEST(Unpack, FillsJustTheTableThatLcAndLpAskFor) {
  // The table has 1846 + 768 * 2^(lc + lp) words. The properties byte is (pb * 5 + lp) * 9 + lc,
  // so 0x6D = 109 means lc 1, lp 2, pb 2 and gives 1846 + 768 * 8 = 7990. The values 0 and 224 are
  // the smallest and largest settings; pb does not alter the count.
  for (const auto& [properties, words] : {std::pair{0, 2'614}, {0x6D, 7'990}, {224, 3'147'574}}) {
    SCOPED_TRACE(properties);
    // This input is refused after two decisions, each of which changes one word.
    const sim::image image = image_with(header(1, properties) + bytes(20, '\xFF'));
    loaded_board board(image);
    ASSERT_EQ(board.call("read_stream_header").how, arrived);
    ASSERT_EQ(board.call("unpack_kernel").how, arrived);

    const uint32_t table = image.symbol("stack_top");
    int filled = 0;
    for (int i = 0; i < words; ++i) {
      // 1024 is the starting value of each probability, one half on LZMA's scale of 2048.
      filled += board.read_word(table + 4 * i) == 1024;
    }
    EXPECT_EQ(filled, words - 2);
    // The word directly after the table must still be dirt, which shows that the fill did not run
    // past its end.
    EXPECT_EQ(board.read(table + 4 * words, 4), dirt(4));
  }
}

}  // namespace
