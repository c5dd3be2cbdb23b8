/*
 * Calls the loader's console routines by themselves on the board and compares the UART accesses
 * that they cause, in order. The text to send is placed in spare_ram, and a character's write is
 * expected between two waits, each ending on a status of 0x20.
 */
#include "tests/support.h"

namespace {

using namespace std::string_literals;
using enum event::kind;

TEST(ConsoleWrite, SendsEachByteAsAWordWithCrAfterLf) {
  const struct {
    bytes text;
    // Taken as signed: zero or less sends nothing. It counts bytes of text, not the \r added after
    // a \n. A lone NUL sends nothing either, though two NULs send two words.
    int32_t length;
    // A character is sign-extended to a word, so 0x80 goes out as 0xFFFFFF80.
    std::vector<uint32_t> words;
  } cases[] = {
      {"a\nbc", 3, {'a', '\n', '\r', 'b'}},
      {"\r\n\r\n\n", 5, {'\r', '\n', '\r', '\r', '\n', '\r', '\n', '\r'}},
      {"\x7F\x80\x8A\xFF", 4, {0x7F, 0xFFFFFF80, 0xFFFFFF8A, 0xFFFFFFFF}},
      {"x", 1, {'x'}},
      {"\0\0"s, 2, {0, 0}},
      {"\0"s, 1, {}},
      {"x", 0, {}},
      {"x", -1, {}},
      {"x", INT32_MIN, {}},
  };
  loaded_board board;
  board.uart_busy_polls = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(std::pair(row.text, row.length)));
    std::vector<event> expected;
    for (const uint32_t word : row.words) {
      expected.insert(expected.end(),
                      {{uart_read, 0x14, 0x20}, {uart_write, 0, word}, {uart_read, 0x14, 0x20}});
    }
    board.write(spare_ram, row.text);
    for (const uint32_t unused : {0u, 0xFFFFFFFF}) {
      board.clear_events();
      EXPECT_EQ(board.call("console_write", {unused, spare_ram, uint32_t(row.length)}).how,
                arrived);
      EXPECT_EQ(board.events(), expected);
    }
  }
}

TEST(ConsoleWrite, ReadsNoTextWhenThereIsNone) {
  // Lies outside RAM, so a single read of the text would end in a fault.
  constexpr uint32_t no_memory = 0x88000000;
  loaded_board board;
  EXPECT_EQ(board.call("console_write", {0, no_memory, 0}).how, arrived);
}

TEST(ConsoleWrite, WaitsBeforeAndAfterEachCharacter) {
  loaded_board board;
  board.uart_busy_polls = 2;
  board.write(spare_ram, "\n");
  ASSERT_EQ(board.call("console_write", {0, spare_ram, 1}).how, arrived);

  // 0xDF is 0xFF without 0x20, so a wait that tested another of the low bits would end too early.
  // The wait after the lf has used up the busy polls, so the one before the cr reads the status
  // once.
  const event busy{uart_read, 0x14, 0xDF}, empty{uart_read, 0x14, 0x20};
  const event lf{uart_write, 0, '\n'}, cr{uart_write, 0, '\r'};
  EXPECT_THAT(board.events(), testing::ElementsAre(busy, busy, empty, lf, busy, busy, empty,  //
                                                   empty, cr, busy, busy, empty));
}

TEST(UartPutc, WaitsWithoutBoundAndOnlyThroughTheUncachedWindow) {
  loaded_board board;
  board.guard_memory([](const sim::access& access) {
    // The mask drops the segment bits: 0x98020000, the UART through the cached window, is refused,
    // while addresses under 0xB802 pass.
    return (access.address & 0x1F000000) != 0x18000000 || access.address >> 16 == 0xB802;
  });
  board.uart_busy_polls = 100'000;
  ASSERT_EQ(board.call("uart_putc", {0x12345678}).how, arrived);
  // 100,000 busy reads and an empty one come before the write and again after it: 2 * 100,001 + 1
  // events, with the write at index 100,001.
  ASSERT_EQ(board.events().size(), 200'003);
  EXPECT_EQ(board.events()[100'001], (event{uart_write, 0, 0x12345678}));
}

}  // namespace
