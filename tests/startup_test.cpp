/*
 * Runs startup from the load address and from the link base until loader_run is reached, then
 * checks memory, registers and the recorded processor events. expect_ready_for_loader_run guards
 * every access on the way and tests the state that loader_run receives. processor_set_up lists the
 * events that both ways in share, and a moved image adds a flush of each line and a sync.
 */
#include "tests/support.h"

namespace {

using enum event::kind;

std::vector<event> processor_set_up(uint32_t status = 0x10400000) {
  // Apart from K0, these are the bits of a 24Kc's Config, which software cannot change.
  constexpr uint32_t config = 0x80008483;
  // Events are compared as a whole list, so their order counts as much as their values.
  return {{cp0_write, 18, 0},
          {cp0_write, 19, 0},
          {cp0_write, 13, 0},
          {cp0_write, 12, status},
          {ehb},
          {cp0_write, 16, config},
          {cp0_write, 9, 0},
          {cp0_write, 11, 0},
          {ehb}};
}

// Runs startup, which may write nothing outside [first_written, bss_end).
void expect_ready_for_loader_run(sim::board& board, const sim::image& image, uint32_t entered_at,
                                 uint32_t first_written) {
  const uint32_t bss_end = image.symbol("bss_end");
  const uint32_t moved = image.symbol("bss_start") - link_base;
  // Loads may touch only the part of the image before the BSS, at the address where it was
  // entered, and none are allowed when nothing has to be moved.
  board.guard_memory([=](const sim::access& access) {
    return access.is_write ? access.address >= first_written && access.address < bss_end
                           : entered_at != link_base && access.address - entered_at < moved;
  });
  const sim::ending end = board.run_to(image.symbol("loader_run"));
  ASSERT_EQ(end.how, arrived) << end;

  // EXPECT_EQ would print both images on a mismatch, and they can be 24,772,608 bytes long.
  EXPECT_TRUE(board.read(link_base, image.raw.size()) == image.raw);
  EXPECT_EQ(board.read(bss_end - 32, 32), bytes(32, '\0'));
  EXPECT_EQ(board.reg(sim::sp), image.symbol("stack_top") - 16);

  constexpr uint32_t bal_over_delay_slot = 0x04110001;
  // A branch and link leaves the address 8 bytes past itself in ra, so ra - 8 is the branch.
  // Measured from entered_at, it must be the one at that place in the image.
  EXPECT_EQ(sim::read_big_endian(image.raw, board.reg(sim::ra) - entered_at - 8),
            bal_over_delay_slot);
  for (int number = sim::v0; number < sim::ra; ++number) {
    // Besides $1, which the loop skips, startup may change only t0 to t3, sp and ra.
    if ((number < sim::t0 || number > sim::t3) && number != sim::sp) {
      EXPECT_EQ(board.reg(number), sim::entry_state().registers[number]) << "$" << number;
    }
  }
}

TEST(Startup, MovesTheImageAndMakesItExecutable) {
  const uint32_t front = demo_image().stream_offset();
  // No filler, the most filler, and the longest image, whose two copies touch.
  for (const auto& [length, lines] : {std::pair{0x4000u, 512u}, {0x4001, 513}, {room, 774'144}}) {
    SCOPED_TRACE(length);
    const sim::image image = image_with(stream_of_length(length - front));
    sim::board board(image);
    board.load_elf();
    // The filler sits behind the image in its last line and must be copied along with it.
    const bytes filler(32 * lines - length, 'f');
    board.write(load_address + length, filler);

    expect_ready_for_loader_run(board, image, load_address, link_base);
    EXPECT_EQ(board.read(link_base + length, filler.size()), filler);

    std::vector<event> expected = processor_set_up();
    std::ranges::copy(flush_of(link_base, lines), std::back_inserter(expected));
    expected.push_back({event::kind::sync});
    EXPECT_EQ(board.events(), expected);
  }
}

TEST(Startup, AtTheLinkBaseMovesNothing) {
  loaded_board board;
  // With bss_start as the lowest address that may be written, a store into the image itself would
  // be refused.
  expect_ready_for_loader_run(board, demo_image(), link_base, demo_image().symbol("bss_start"));
  EXPECT_EQ(board.events(), processor_set_up());
}

TEST(Startup, ChangesOnlyItsOwnBitsOfStatusAndConfig) {
  const struct {
    // The written Status has bit 28 set and the low five bits clear, and keeps the rest:
    // 0x0240550F becomes 0x12405500. Config starts with K0 at 2, 7, 3 or 4, and the value written
    // has 3 each time.
    uint32_t status, config, status_written;
  } cases[] = {
      {0x00400004, 0x80000082, 0x10400000},
      {0x0000FF13, 0x80000087, 0x1000FF00},
      {0x1040AA00, 0x80000083, 0x1040AA00},
      {0x0240550F, 0x80000084, 0x12405500},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << row.status);
    sim::entry_state state;
    state.status = row.status;
    state.config = row.config;
    sim::board board(demo_image());
    board.load_at_link_base(state);
    ASSERT_EQ(board.run_to(demo_image().symbol("loader_run")).how, arrived);
    EXPECT_EQ(board.events(), processor_set_up(row.status_written));
  }
}

}  // namespace
