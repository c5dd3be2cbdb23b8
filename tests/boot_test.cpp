/*
 * Boots whole images on the simulated board and checks what comes out: console text, cache
 * flushes, registers, memory and the way the run ends. A started_board gets startup out of the way
 * first, so flush_after_done sees just the events of the loader proper. Tests that need another
 * stream wrap it with image_with and compare the console with the texts put together below. The
 * damaged streams also run under a memory guard from bounds_for.
 */
#include <random>

#include "tests/streams.h"

namespace {

using testing::ElementsAre;

// The loader's own texts hold \n alone; the \r comes from the console. The next texts are built
// from this one in order of declaration, so it must stay in front of them.
const bytes banner =
    "\n\r\n\rTrelvan kernel loader for AR7XXX/AR9XXX\n\r"
    "Copyright (C) 2026 The Trelvan loader authors\n\r";
const bytes up_to_done = banner + "Decompressing kernel... done!\n\r";
const bytes good_boot = up_to_done + "Starting kernel at 80060000...\n\r\n\r";
const bytes bad_properties = banner + "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const bytes bad_data =
    banner + "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";

// A board that has come from the ELF form as far as loader_run, with startup's events forgotten.
struct started_board : sim::board {
  explicit started_board(const sim::image& image, const sim::entry_state& state = {})
      : board(image) {
    instruction_bound = 2'000'000'000;
    load_elf(state);
    EXPECT_EQ(run_to(image.symbol("loader_run")).how, arrived);
    clear_events();
  }
};

// Everything but the UART's accesses, all of which must come directly after "done!".
std::vector<event> flush_after_done(const sim::board& board) {
  std::vector<event> others;
  size_t characters = 0, misplaced = 0;
  for (const event& event : board.events()) {
    if (event.what == event::kind::uart_write) {
      ++characters;
    } else if (event.what != event::kind::uart_read) {
      others.push_back(event);
      // The count equals that length just between the \r after "done!" and the next character, so
      // a cache operation before or after that gap adds 1.
      misplaced += characters != up_to_done.size();
    }
  }
  EXPECT_EQ(misplaced, 0);
  return others;
}

TEST(Boot, HandsTheFirmwaresArgumentsToTheDemoKernel) {
  const struct {
    std::array<uint32_t, 4> arguments;
    const char* shown;
  } cases[] = {
      {{1, 0xA3F6FFB0, 0x80001234, 16}, "a0=00000001 a1=a3f6ffb0 a2=80001234 a3=00000010"},
      {{0, 0, 0, 0}, "a0=00000000 a1=00000000 a2=00000000 a3=00000000"},
      {{~0u, ~0u, ~0u, ~0u}, "a0=ffffffff a1=ffffffff a2=ffffffff a3=ffffffff"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.shown);
    sim::entry_state state;
    std::ranges::copy(row.arguments, &state.registers[sim::a0]);
    started_board board(demo_image(), state);
    ASSERT_EQ(board.run().how, kernel_entered);
    EXPECT_EQ(board.console(), good_boot);
    EXPECT_THAT(row.arguments, ElementsAre(board.reg(sim::a0), board.reg(sim::a1),
                                           board.reg(sim::a2), board.reg(sim::a3)));
    // A plain jump links nothing, so ra is still that of the last call, a `jal`.
    EXPECT_EQ(board.read_word(board.reg(sim::ra) - 8) >> 26, 3);
    // The first run stopped at the kernel's entry; this one executes the demo kernel, whose line
    // is added to the same console text.
    EXPECT_EQ(board.run().how, halted);
    EXPECT_EQ(board.console(), good_boot + "Demo kernel: " + row.shown + "\n\r");
  }
}

TEST(Boot, AlsoFromTheLinkBase) {
  loaded_board board;
  EXPECT_EQ(board.run().how, kernel_entered);
  EXPECT_EQ(board.console(), good_boot);
}

// The first row uses 225 because the highest valid properties byte is (4 * 5 + 4) * 9 + 8 = 224.
// After a refusal the loader must halt without a flush, and kernel_addr must still hold
// load_address.
TEST(Boot, HaltsWithItsReasonAndNoCacheOperation) {
  const bytes good = packed_by_lzma_alone(sample(500));
  const struct {
    const char* name;
    bytes stream, console;
  } cases[] = {
      {"properties 225", "\xE1" + good.substr(1), bad_properties},
      {"cut short", good.substr(0, 100), bad_data},
      {"size 0", with_size(good, 0), bad_data},
      {"unstated size, no marker", with_size(good, unstated), bad_data},
      {"empty file packed by xz", packed_by_xz(""), bad_data},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const sim::image image = image_with(row.stream);
    started_board board(image);
    EXPECT_EQ(board.run().how, halted);
    EXPECT_EQ(board.console(), row.console);
    EXPECT_THAT(flush_after_done(board), testing::IsEmpty());
    EXPECT_EQ(board.read_word(image.symbol("kernel_addr")), load_address);
  }
}

TEST(Boot, FlushesTheDeclaredSizeButNoMoreThanTheRoom) {
  // The packed data is the same 100 bytes in each row; just the size in the header changes. The
  // flush covers min(size, room) / 32 lines, rounded up: 33 gives 2, and the room gives 24,772,608
  // / 32 = 774,144. kernel_size keeps the declared size even where the flush is capped.
  const bytes stream = packed_by_xz(sample(100));
  const std::pair<uint32_t, uint32_t> cases[] = {
      {1, 1},
      {32, 1},
      {33, 2},
      {100, 4},
      {1000, 32},
      {room, 774'144},
      {room + 1, 774'144},
      {unstated, 774'144},
  };
  for (const auto& [size, lines] : cases) {
    SCOPED_TRACE(size);
    const sim::image image = image_with(with_size(stream, size));
    started_board board(image);
    EXPECT_EQ(board.run().how, kernel_entered);
    EXPECT_EQ(board.console(), good_boot);
    EXPECT_EQ(flush_after_done(board), flush_of(load_address, lines));
    EXPECT_EQ(board.read_word(image.symbol("kernel_size")), size);
  }
}

TEST(Boot, FlushesAnnouncesAndEntersWhatKernelAddrHolds) {
  constexpr uint32_t entry = load_address + 16;
  for (const auto& [size, lines] : {std::pair{16, 1}, {17, 2}}) {
    SCOPED_TRACE(size);
    const sim::image image = image_with(packed_by_lzma_alone(sample(size)));
    started_board board(image);
    ASSERT_EQ(board.run_to(image.symbol("unpack_kernel")).how, arrived);
    // Changed once unpack_kernel has been entered: the data still lands at load_address, while the
    // flush, the message and the jump follow the new value. The flush starts at the line that
    // holds the entry, 16 bytes in, so 16 + 16 bytes take 1 line and 16 + 17 take 2.
    board.write_word(image.symbol("kernel_addr"), entry);
    EXPECT_EQ(board.run_to(entry).how, arrived);
    EXPECT_EQ(board.console(), up_to_done + "Starting kernel at 80060010...\n\r\n\r");
    EXPECT_EQ(flush_after_done(board), flush_of(load_address, lines));
    EXPECT_EQ(board.read(load_address, size), sample(size));
  }
}

// What the loader may touch after startup, given the header that it carries.
std::function<bool(const sim::access&)> bounds_for(const sim::image& image, const bytes& stream) {
  const uint8_t properties = stream[0];
  // The decoder's table has 4-byte entries, 1846 of them fixed and 768 shifted left by lc + lp.
  // For a properties byte of 0x6D, or 109, lc is 109 % 9 = 1 and lp is 12 % 5 = 2, which gives 4 *
  // (1846 + 6144) = 31,960 bytes.
  const uint32_t table_size = 4 * (1846 + (768 << (properties % 9 + properties / 9 % 5)));
  const uint32_t kernel_end = load_address + std::min(declared_size(stream), room);
  const uint32_t stream_end = image.symbol("stream_end"), bss = image.symbol("bss_start");
  const uint32_t stack_top = image.symbol("stack_top");

  // Captures by value, as the guard outlives the locals of this function. Code and stream may be
  // read but not written, the table lies right above stack_top with the stack below it, and output
  // must end at the declared size or the room, whichever is less.
  return [=](const sim::access& access) {
    const auto within = [&](uint32_t first, uint32_t end) {
      return access.address >= first && access.address + access.size <= end;
    };
    // Input is read a byte at a time, so an overrun shows even where the BSS follows directly.
    return (within(link_base, stream_end) && !access.is_write) ||
           (within(bss, bss + 32) && access.size == 4) || within(stack_top - 508, stack_top - 16) ||
           within(stack_top, stack_top + table_size) || within(load_address, kernel_end) ||
           access.address == (access.is_write ? 0xB8020000 : 0xB8020014);
  };
}

TEST(Boot, StaysInBoundsOnCutAndDamagedStreams) {
  const bytes data = sample(3000);
  const bytes originals[] = {packed_by_lzma_alone(data, "-lc1 -lp2"), packed_by_xz(data)};
  std::mt19937 random(2026);
  std::map<bytes, int> outcomes;

  // The choices of stream, place and cut repeat after 2 * 5 * 3 = 30 rounds, so each combination
  // comes up 6 times. The fixed seed makes a failing round repeatable.
  for (int round = 0; round < 180; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    bytes stream = originals[round % 2];
    // The header and the last bytes are the smallest targets, and the most delicate.
    const size_t places[] = {0, random() % 20, random() % stream.size(), random() % stream.size(),
                             stream.size() - 1 - random() % 24};
    const size_t place = places[round % 5];
    const bool is_cut = round % 3 == 0;
    if (is_cut) {
      // Keeps at least the 13-byte header, from which bounds_for takes the properties and the
      // size.
      stream.resize(std::max<size_t>(13, place));
    } else {
      // XOR with 1 to 255 is sure to change the byte, which 0 would not.
      stream[place] ^= 1 + random() % 255;
    }

    const sim::image image = image_with(stream);
    started_board board(image);
    board.guard_memory(bounds_for(image, stream));
    const sim::ending end = board.run();
    const bytes console = board.console();
    EXPECT_EQ(end.how, console == good_boot ? kernel_entered : halted) << end;
    EXPECT_TRUE(!is_cut || console == bad_data);
    ++outcomes[console];
  }
  using testing::Key;
  // The .lzma format has no checksum, so damaged data can still boot. Each of the three endings
  // must turn up at least once, and no other.
  EXPECT_THAT(outcomes,
              testing::UnorderedElementsAre(Key(good_boot), Key(bad_properties), Key(bad_data)));
}

TEST(Boot, AFullSizeKernel) {
  const bytes kernel = sim::read_file(from_make("FULL_SIZE") + ".bin");
  const bytes stream = sim::read_file(from_make("FULL_SIZE") + ".lzma");
  ASSERT_EQ(stream.substr(0, 13), header(15'931'505, 0x6D));

  const sim::image image = image_with(stream);
  started_board board(image);
  ASSERT_EQ(board.run().how, kernel_entered);
  EXPECT_EQ(board.console(), good_boot);
  // The 64 bytes behind the kernel must still equal dirt(64), which shows that unpacking wrote
  // nothing there. EXPECT_TRUE keeps a mismatch from printing megabytes.
  EXPECT_TRUE(board.read(load_address, 15'931'505 + 64) == kernel + dirt(64));
  EXPECT_EQ(flush_after_done(board), flush_of(load_address, 497'860));
  EXPECT_THAT(globals(board, image),
              ElementsAre(stream.size() - 13, image.symbol("stream_start") + 13, 1, 2, 2,
                          image.symbol("stack_top"), 15'931'505, load_address));
  EXPECT_THAT(board.deepest_stack(), testing::AllOf(testing::Gt(256), testing::Lt(512)));
}

}  // namespace
