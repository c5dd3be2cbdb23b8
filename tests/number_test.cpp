/*
 * Calls format_number on a simulated board and checks the field it stores at spare_ram. The first
 * test wants the exact field, its length in v0 and unchanged bytes on both sides. The second asks
 * for fields wider than 256 and wants the full width reported while the bytes from offset 256 on
 * stay as they were.
 */
#include "tests/support.h"

namespace {

TEST(FormatNumber, StoresExactlyTheField) {
  const struct {
    // A flag counts as set when any bit of its word is: 0x100, 0x80000000 and 2 in one row still
    // give a minus sign, left adjustment and capitals. Left adjustment fills with spaces even
    // where pad_char is '0'.
    uint32_t value, base, negative;
    int32_t width;
    uint32_t left_adjust;
    uint8_t pad_char;
    uint32_t upper_case;
    bytes field;
  } cases[] = {
      {0x80060000, 16, 0, 8, 0, '0', 0, "80060000"},
      {42, 10, 0, 3, 0, ' ', 0, " 42"},
      {42, 10, 0, 3, 0, '0', 0, "042"},
      {42, 10, 0, 3, 1, '0', 0, "42 "},
      {42, 10, 1, 4, 0, ' ', 0, " -42"},
      {42, 10, 1, 5, 0, '*', 0, "**-42"},
      {42, 10, 1, 6, 0, '0', 0, "-00042"},
      {42, 10, 1, 5, 1, '0', 0, "-42  "},
      {42, 10, 1, 3, 0, '0', 0, "-42"},
      {42, 10, 1, 2, 0, '0', 0, "-42"},
      {123, 10, 0, 2, 1, ' ', 0, "123"},
      {42, 10, 0, -1, 0, '0', 0, "42"},
      {42, 10, 1, INT32_MIN, 0, '0', 0, "-42"},
      {0, 2, 0, 0, 0, ' ', 0, "0"},
      {0, 10, 0, 3, 1, ' ', 0, "0  "},
      {8, 8, 0, 0, 0, ' ', 0, "10"},
      {0xFFFFFFFE, 2, 1, 0, 0, ' ', 0, "-" + bytes(31, '1') + "0"},
      {0x9ABCDEF0, 16, 0, 0, 0, ' ', 0, "9abcdef0"},
      {0x9ABCDEF0, 16, 0, 0, 0, ' ', 1, "9ABCDEF0"},
      {0x80000000, 10, 1, 0, 0, ' ', 0, "-2147483648"},
      {0xABC, 16, 0x100, 6, 0x80000000, '0', 2, "-ABC  "},
      {1, 10, 0, 256, 0, ' ', 0, bytes(255, ' ') + "1"},
      {1, 10, 1, 256, 0, '0', 0, "-" + bytes(254, '0') + "1"},
  };
  loaded_board board;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.field);
    // The rows share one board, so each starts on fresh dirt. 300 bytes cover the longest field,
    // 256, and the 40 bytes read behind it.
    board.write(spare_ram, dirt(300));
    ASSERT_EQ(board
                  .call("format_number",
                        {spare_ram, row.value, row.base, row.negative, uint32_t(row.width),
                         row.left_adjust, row.pad_char, row.upper_case})
                  .how,
              arrived);
    EXPECT_EQ(board.reg(sim::v0), row.field.size());
    EXPECT_EQ(board.read(spare_ram - 1, 1 + row.field.size() + 40), dirt(1) + row.field + dirt(40));
  }
}

TEST(FormatNumber, ReportsAFieldThatIsTooLongWithoutOverrunning) {
  loaded_board board;
  for (const uint32_t width : {257, INT32_MAX}) {
    for (const uint32_t left_adjust : {0, 1}) {
      ASSERT_EQ(board.call("format_number", {spare_ram, 1, 10, 1, width, left_adjust, '0', 0}).how,
                arrived);
      EXPECT_EQ(board.reg(sim::v0), width);
      // Nothing is written here first, so the check relies on RAM that starts out as dirt.
      EXPECT_EQ(board.read(spare_ram + 256, 64), dirt(64));
    }
  }
}

}  // namespace
