// The command behind scripts/run, whose exit status tells a user whether the kernel was entered.
#include "tests/streams.h"

namespace {

TEST(Simulate, SucceedsOnlyWhenTheKernelIsEntered) {
  const struct {
    bytes stream;
    int status;
    const char* output_ends;
  } cases[] = {
      {packed_by_xz(sample(100)), 0,
       "80060000...\n\r\n\rsimulate: kernel entered at 0x80060000; [^\n]*real board[^\n]*\n$"},
      {header(100), 1,
       "halted!\n\rsimulate: the kernel was not entered: halted in a loop at 0x818[0-9a-f]+\n$"},
  };
  const std::filesystem::path folder = scratch("simulate");
  for (const auto& row : cases) {
    ASSERT_EQ(make_with(folder, scratch_file("kernel", row.stream)).status, 0);
    const command_result run =
        shell(shell_word(from_make("SIMULATE")) + " boot " + shell_word(folder));
    EXPECT_EQ(run.status, row.status);
    EXPECT_THAT(run.output, testing::ContainsRegex(row.output_ends));
  }
}

}  // namespace
