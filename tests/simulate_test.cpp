// The command behind scripts/run, whose exit status tells a user whether the kernel was entered.
#include "tests/streams.h"

namespace {

// The command comes from the environment, and both words are quoted, so a folder name with spaces
// stays one argument.
command_result simulate(const std::filesystem::path& folder) {
  return shell(shell_word(from_make("SIMULATE")) + " boot " + shell_word(folder));
}

TEST(Simulate, SucceedsOnlyWhenTheKernelIsEntered) {
  const struct {
    // The first stream unpacks. The second is a bare header that promises 100 bytes and brings
    // none, so the build accepts it but the loader halts.
    bytes stream;
    int status;
    // A regular expression; its closing $ ties it to the end of the output, so nothing may follow
    // the message.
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
    const command_result run = simulate(folder);
    EXPECT_EQ(run.status, row.status);
    EXPECT_THAT(run.output, testing::ContainsRegex(row.output_ends));
  }
}

TEST(Simulate, NamesAFileThatIsNotWhole) {
  const std::filesystem::path folder = scratch("cut");
  ASSERT_EQ(make_image(folder).status, 0);
  for (const auto& [name, complaint] : {std::pair{"loader.elf", " is cut, or is no ELF file"},
                                        {"loader-linked.elf", " is cut, or is no ELF file"},
                                        {"loader.bin", " is cut"}}) {
    const std::string path = std::string("cut/") + name;
    const bytes whole = sim::read_file(scratch(path));
    // Empty, cut early, one byte short, and zeros in place of the contents.
    for (const bytes& damaged :
         {bytes(), whole.substr(0, 40), whole.substr(0, whole.size() - 1), bytes(4096, '\0')}) {
      SCOPED_TRACE(testing::Message() << name << " of " << damaged.size() << " bytes");
      const std::string file = scratch_file(path, damaged);
      const command_result run = simulate(folder);
      EXPECT_EQ(run.status, 1);
      // The complaint must name the damaged file by its full path, not just report a failure.
      EXPECT_THAT(run.output, testing::HasSubstr(file + complaint));
    }
    // Made whole again, or the next file's test would run with two damaged files and might get the
    // complaint about this one.
    scratch_file(path, whole);
  }
}

}  // namespace
