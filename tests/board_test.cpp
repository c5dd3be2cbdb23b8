// The other tests are only as good as the board's eye for a run that goes wrong.
#include "tests/support.h"

namespace {

// Puts one instruction in each 4 bytes from link_base on, where a loaded_board starts to run.
void put_code(sim::board& board, const std::vector<uint32_t>& code) {
  for (size_t i = 0; i < code.size(); ++i) {
    board.write_word(link_base + 4 * i, code[i]);
  }
}

TEST(Board, EndsEveryRunAndSaysWhere) {
  // MIPS instruction words. Where there is a 16-bit immediate, | fills it in: lui_t0 | 0x8006 sets
  // t0 to 0x80060000. Loads and stores use t0 as their base, and the nop after a jump or branch is
  // its delay slot.
  constexpr uint32_t lui_t0 = 0x3C080000, lw_t0 = 0x8D090000, lbu_t0 = 0x91090000;
  constexpr uint32_t sw_t0 = 0xAD090000, sb_t0 = 0xA1090000, jr_t0 = 0x01000008, nop = 0;
  const struct {
    const char* name;
    std::vector<uint32_t> code;
    sim::ending::kind how;
    // For an access or jump that is refused, the address it was aimed at; for the loops and the
    // floating-point row, that of the instruction itself.
    uint32_t address;
  } cases[] = {
      {"jump to the kernel", {lui_t0 | 0x8006, jr_t0, nop}, kernel_entered, load_address},
      {"branch to itself", {nop, 0x1000FFFF, nop}, halted, link_base + 4},
      {"longer loop", {nop, 0x1000FFFE, nop}, out_of_instructions, link_base},
      {"load past RAM", {lui_t0 | 0x8400, lw_t0 | 8}, fault, 0x84000008},
      {"jump past RAM", {lui_t0 | 0x8400, jr_t0, nop}, fault, 0x84000000},
      {"unaligned load", {lui_t0 | 0x8010, lw_t0 | 1}, fault, link_base},
      {"floating point", {0x46000000}, fault, link_base},
      {"byte load from the UART", {lui_t0 | 0xB802, lbu_t0 | 0x14}, fault, 0xB8020014},
      {"byte store to the UART",
       {lui_t0 | 0xB802, lw_t0 | 0x14, lw_t0 | 0x14, sb_t0},
       fault,
       0xB8020000},
      {"another UART register", {lui_t0 | 0xB802, sw_t0 | 0x0C}, fault, 0xB802000C},
      {"store to a busy UART", {lui_t0 | 0xB802, sw_t0}, fault, 0xB8020000},
      {"endless events", {lui_t0 | 0xB802, lw_t0 | 0x14, 0x1000FFFE, nop}, fault, link_base + 4},
      {"guarded store", {lui_t0 | 0x8300, sw_t0}, fault, spare_ram},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    loaded_board board;
    // Low bounds end the endless rows soon. The longer loop takes three instructions a round, so
    // 33 rounds make 99 and the hundredth is the nop at link_base.
    board.instruction_bound = 100;
    board.event_bound = 10;
    board.guard_memory([](const sim::access& access) { return access.address != spare_ram; });
    put_code(board, row.code);
    const sim::ending end = board.run();
    EXPECT_EQ(end.how, row.how);
    EXPECT_EQ(end.address, row.address);
  }
}

TEST(Board, CountsInstructions) {
  loaded_board board;
  // li t0, 10;  1: addiu t0, t0, -1;  bnez t0, 1b;  nop;  b .;  nop
  put_code(board, {0x2408000A, 0x2508FFFF, 0x1500FFFE, 0, 0x1000FFFF, 0});
  ASSERT_EQ(board.run().how, halted);
  // One for the li, then addiu, bnez and its delay slot ten times, while t0 falls from 10 to 0.
  // The branch to itself that halts the run is not counted.
  EXPECT_EQ(board.instructions(), 1 + 10 * 3);
}

}  // namespace
