/*
 * Runs console_printf, and once lp_Print directly, on a simulated board and compares what reaches
 * the console. begin_printf lays the format and its strings out in spare RAM and sets up the call;
 * each test then runs it to the end, or stops at every console_write to look at single writes.
 * Where the console cannot show a fault, a memory guard watches the stores instead. One board
 * serves all cases of a test, so each case begins with a new call.
 */
#include <concepts>
#include <utility>

#include "tests/support.h"

namespace {

using namespace std::string_literals;

// A word, or a string whose address is the word.
struct argument {
  // A template, so that a plain 0 matches exactly and becomes a word; with a uint32_t parameter it
  // could as well turn into a null const char*. Negative numbers wrap: -42 is stored as
  // 0xFFFFFFD6.
  template <std::integral Word>
  argument(Word value) : word(value) {}
  argument(const char* value) : text(value) {}
  argument(const bytes& value) : text(value) {}

  uint32_t word = 0;
  std::optional<bytes> text;
};
using arguments = std::vector<argument>;

struct format_case {
  bytes format;
  arguments given;
  bytes output;
};

class Print : public testing::Test {
 protected:
  // Strings stand one behind another from spare_ram, each with its closing zero. For the format
  // "%s" the first text therefore lies at spare_ram + 3. The words of the call are the format's
  // address, then each argument's word or the address of its text.
  void begin_printf(const bytes& format, const arguments& given) {
    uint32_t free = spare_ram;
    const auto place = [&](const bytes& text) {
      board.write(free, text + '\0');
      return std::exchange(free, free + text.size() + 1);
    };
    std::vector<uint32_t> words{place(format)};
    for (const auto& [word, text] : given) {
      words.push_back(text ? place(*text) : word);
    }
    board.clear_events();
    board.begin_call("console_printf", words);
  }

  loaded_board board;
};

TEST_F(Print, SpeaksTheFormatLanguage) {
  // A precision is read but has no effect, so "%.3s" prints all of "abcdef". %c takes the low
  // byte, so 0x141 prints A. A lone zero byte, which is also the closing write, does not show on
  // the console, though one behind a pad does.
  const format_case cases[] = {
      {"%08x", {0x80060000}, "80060000"},
      {"%8X %-08x", {0xABC, 0xABC}, "     ABC abc     "},
      {"%5d,%-5d,%04d,%-05d", {-42, -42, -42, -42}, "  -42,-42  ,-042,-42  "},
      {"%003d %2d %d", {7, 123, 0}, "007 123 0"},
      {"%d %D %d", {0x80000000, -42, 0x7FFFFFFF}, "-2147483648 -42 2147483647"},
      {"%u %U %x", {-1, -2, -1}, "4294967295 4294967294 ffffffff"},
      {"%o %O %b %03b", {511, 8, 5, 1}, "777 10 101 001"},
      {"%ld %l-5d", {7, -42}, "7 -42  "},
      {"%5.2d %.d %.3s", {42, 42, "abcdef"}, "   42 42 abcdef"},
      {"%c%5c%-3c%03c%-c", {0x141, 'B', 'C', 'D', 'E'}, "A    BC    DE"},
      {"%s,%5s,%-5s,%05s,%2s", {"a", "abc", "abc", "abc", "abcd"}, "a,  abc,abc  ,  abc,abcd"},
      {"%s%3s%s", {"", "", "%d"}, "   %d"},
      {"%d %d %d %d %d %d %d %s", {1, 2, 3, 4, 5, 6, 7, "8"}, "1 2 3 4 5 6 7 8"},

      // Flags out of order and unknown letters print themselves, and take no argument.
      {"%0-5d %--5d", {}, "-5d -5d"},
      {"%5ld %-ld %lld", {}, "ld ld ld"},
      {"%B%i%p%q%C%S", {}, "BipqCS"},
      {"%+d% d%#x%*d%..d", {}, "+d d#x*d.d"},
      {"%%%5%%300%%99999999999q", {}, "%%%q"},
      {"%/%:%\xB5\xE9", {}, "/:\xB5\xE9"},

      {"%c", {0x100}, ""},
      {"%2c", {0}, " \0"s},
      {"\n%c%s", {'\n', "a\n"}, "\n\r\n\ra\n\r"},

      // The limit holds for each run and field, not for the message.
      {bytes(256, 'r') + "%s", {bytes(256, 's')}, bytes(256, 'r') + bytes(256, 's')},
      {"%256d%-256c", {1, 'c'}, bytes(255, ' ') + "1c" + bytes(255, ' ')},
      {"%256s", {"s"}, bytes(255, ' ') + "s"},
      {"%00000000000000002d%.99999999999d", {1, 2}, "012"},
  };
  // Taken by value, because given grows by one word while the table is const.
  for (auto [format, given, output] : cases) {
    SCOPED_TRACE(format);
    // One more conversion shows that the format took just the words that were meant for it.
    given.push_back(0xE2D);
    begin_printf(format + "|%x", given);
    EXPECT_EQ(board.run().how, arrived);
    EXPECT_EQ(board.console(), output + "|e2d");
  }
}

TEST_F(Print, StopsForGoodAtAnOverlongRunOrField) {
  // The limit is 256. Some widths would look small if they wrapped: 4294967297 is 1 in 32 bits,
  // and 18446744073709551616 is 0 in 64. Output from before the overlong part must still appear,
  // so "ab%257dcd" prints ab and then the error.
  const format_case cases[] = {
      {bytes(257, 'r'), {}, ""},
      {bytes(257, 'r') + "%d", {1}, ""},
      {"%d" + bytes(257, 'r'), {1}, "1"},
      {"ab%257dcd", {1}, "ab"},
      {"%-257x", {1}, ""},
      {"%257c", {'c'}, ""},
      {"%-257s", {"s"}, ""},
      {"%1s", {bytes(257, 's')}, ""},
      {"%s", {bytes(9000, 's')}, ""},
      {"%2560b", {1}, ""},
      {"%2147483648d", {1}, ""},
      {"%4294967297c", {'c'}, ""},
      {"%18446744073709551616s", {"s"}, ""},
  };
  // The engine never returns from here, so an overrun of its buffer would otherwise go unseen.
  const uint32_t stack_top = demo_image().symbol("stack_top");
  size_t bytes_stored = 0;
  // Counts one-byte writes and accepts writes only to 0xB8020000 or to the 512 bytes below
  // stack_top. The subtraction is unsigned, so an address above stack_top wraps to a huge distance
  // and is refused.
  board.guard_memory([&](const sim::access& access) {
    bytes_stored += access.is_write && access.size == 1;
    return !access.is_write || access.address == 0xB8020000 || stack_top - access.address <= 512;
  });
  for (const auto& [format, given, output] : cases) {
    SCOPED_TRACE(format);
    bytes_stored = 0;
    begin_printf(format, given);
    EXPECT_EQ(board.run().how, halted);
    EXPECT_EQ(board.console(), output + "fatal error in lp_Print!");
    EXPECT_LE(bytes_stored, 256);
  }
}

TEST_F(Print, TheWidestFieldSharesNoByteWithTheRestOfTheFrame) {
  // Every store is kept, since the field's address is known only once the run has stopped.
  std::vector<sim::access> stores;
  board.guard_memory([&](const sim::access& access) {
    if (access.is_write) {
      stores.push_back(access);
    }
    return true;
  });
  begin_printf("%256c", {'c'});
  const uint32_t console_write = demo_image().symbol("console_write");
  ASSERT_EQ(board.run_to(console_write).address, console_write);
  // The first stop is the empty run before the conversion, the second is the field itself.
  ASSERT_EQ(board.run_to(console_write).address, console_write);

  const uint32_t field = board.reg(sim::a1);
  // Keeps the stores that begin inside the field; lower addresses wrap and drop out too. Exactly
  // 256 must remain, one for each byte, so any other variable stored there would raise the count.
  std::erase_if(stores, [&](const sim::access& store) { return store.address - field >= 256; });
  EXPECT_EQ(stores.size(), 256);
}

TEST_F(Print, WritesEveryRunEvenWhenEmptyAndThenCloses) {
  const bytes closing = "\0"s;
  const struct {
    bytes format;
    arguments given;
    // A conversion stands between two runs, and both are written even if empty: "%08x" gives an
    // empty run, the field, an empty run and the closing zero byte. A format that ends inside a
    // conversion writes no field for it.
    std::vector<bytes> writes;
  } cases[] = {
      {"", {}, {"", closing}},
      {"%08x", {0x80060000}, {"", "80060000", "", closing}},
      {"%s", {""}, {"", "", "", closing}},
      {"a%5qb", {}, {"a", "q", "b", closing}},
      {"%", {}, {"", "", closing}},
      {"abc%l-0300.3", {}, {"abc", "", closing}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.format);
    begin_printf(row.format, row.given);
    const uint32_t console_write = demo_image().symbol("console_write");
    std::vector<bytes> writes;
    // Each call goes on from the last stop, and the loop ends when the run stops anywhere else.
    while (board.run_to(console_write).address == console_write) {
      EXPECT_EQ(board.reg(sim::a0), 0);
      writes.push_back(board.read(board.reg(sim::a1), board.reg(sim::a2)));
    }
    EXPECT_EQ(writes, row.writes);
  }
}

TEST_F(Print, EngineTakesAListInMemoryAndWritesOnlyItsOwnFrame) {
  const uint32_t list = spare_ram, format = spare_ram + 12;
  // The three words fill the 12 bytes before the format. The last one points at format + 8, the
  // zero that ends "%d %c %s", so %s prints an empty string.
  board.write(list, sim::big_endian(-5) + sim::big_endian('c') + sim::big_endian(format + 8));
  board.write(format, "%d %c %s\0"s);
  board.begin_call("lp_Print", {format, list});
  const uint32_t sp = board.reg(sim::sp);
  board.guard_memory([&](const sim::access& access) {
    // Accepts the 512 bytes just below sp. The - 1 makes sp itself wrap and be refused, as it
    // belongs to the caller.
    return !access.is_write || access.address == 0xB8020000 || sp - access.address - 1 < 512;
  });
  EXPECT_EQ(board.run().how, arrived);
  EXPECT_EQ(board.console(), "-5 c ");
}

}  // namespace
