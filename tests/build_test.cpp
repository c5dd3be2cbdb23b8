/*
 * Runs make and scripts/run as a user would and judges them by exit status, message and the files
 * that they leave. Good builds are compared with demo_image() or with the stream that went in,
 * while refused or killed builds must leave the last good image as it was. Several tests reuse one
 * output folder from row to row on purpose, so the order of their rows matters.
 */
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The entries are relative paths, so the tests have to run from the top folder of the sources.
// Tests that add files, or need an unusual path, work on such a copy.
fs::path copy_of_the_sources(const std::string& name) {
  const fs::path copy = scratch(name);
  fs::create_directory(copy);
  for (const char* entry :
       {"Makefile", "console", "demo", "image", "loader", "scripts", "sim", "start"}) {
    fs::copy(entry, copy / entry, fs::copy_options::recursive);
  }
  return copy;
}

bytes stream_in(const sim::image& image) {
  return image.raw.substr(image.stream_offset());
}

// The room limits the whole image, so the code and texts in front of the stream are taken off.
size_t longest_stream() {
  return room - demo_image().stream_offset();
}

TEST(Build, RefusesBadKernelsAndLeavesNoNewImage) {
  ASSERT_EQ(mkfifo(scratch("fifo").c_str(), 0600), 0);
  // Just the low half of the 64-bit size counts: size-4G sets byte 9, the lowest byte of the high
  // half, and is still refused as 0 bytes.
  const struct {
    fs::path kernel;
    const char* complaint;
    // The figure that the message must name: 13 is the length of the header, 24772608 the room.
    const char* limit;
  } cases[] = {
      {scratch("absent"), "is missing", "13"},
      {"", "is missing", "13"},
      {scratch(""), "is a directory", "13"},
      {scratch("fifo"), "is a pipe", "13"},
      {scratch_file("short", header(1).substr(0, 12)), "is 12 bytes long", "13"},
      {scratch_file("size-0", header(0)), "size of 0 bytes", "24772608"},
      {scratch_file("size-4G", header(0).replace(9, 1, "\1")), "size of 0 bytes", "24772608"},
      {scratch_file("over", header(room + 1)), "size of 24772609 bytes", "24772608"},
      {scratch_file("huge", header(0xFFFFFFFE)), "size of 4294967294 bytes", "24772608"},
      {scratch_file("long", stream_of_length(longest_stream() + 1)), "too long", "24772608"},
  };
  // The first folder never gets an image and the second starts with a good one; a refused kernel
  // must change neither state.
  const fs::path fresh = scratch("fresh"), used = scratch("used");
  ASSERT_EQ(make_image(used).status, 0);

  for (const auto& row : cases) {
    SCOPED_TRACE(row.kernel);
    for (const fs::path& folder : {fresh, used}) {
      const command_result made = make_with(folder, row.kernel);
      EXPECT_NE(made.status, 0);
      EXPECT_THAT(made.output, testing::AllOf(HasSubstr(row.complaint), HasSubstr(row.limit)));
    }
    EXPECT_FALSE(fs::exists(fresh / "loader.bin") || fs::exists(fresh / "loader.elf"));
    const sim::image kept(used);
    EXPECT_TRUE(kept.raw == demo_image().raw && kept.elf == demo_image().elf);
    EXPECT_EQ(kept.symbols, demo_image().symbols);
  }
}

// A KERNEL that is set but empty is refused instead of falling back to the demo, and an argument
// to scripts/run wins over KERNEL.
TEST(Build, NeverTakesTheDemoForAKernelThatWasNamed) {
  const fs::path sources = copy_of_the_sources("slips");
  const bytes first = header(1), second = header(2);
  scratch_file("slips/first.lzma", first);
  scratch_file("slips/second.lzma", second);
  // Each row starts from the image that the row before it left.
  const struct {
    const char* command;
    int status;
    const char* says;
    // The stream in the image once the command is done. A refused command leaves the earlier one
    // in place, so a row cannot be moved without changing this column.
    bytes carried;
  } cases[] = {
      {"KERNEL=first.lzma make -j8 image", 0, "first.lzma", first},
      {"make image second.lzma", 2, "KERNEL=second.lzma", first},
      {"make -j8 second.lzma image", 2, "KERNEL=second.lzma", first},
      {"KERNEL= scripts/run", 2, "is missing", first},
      {"cd demo && KERNEL=../second.lzma ../scripts/run", 1, "data error!", second},
      {"KERNEL=second.lzma scripts/run first.lzma", 1, "data error!", first},
      {"scripts/run", 0, "Demo kernel", stream_in(demo_image())},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.command);
    const command_result run = shell("cd " + shell_word(sources) + " && " + row.command);
    EXPECT_EQ(run.status, row.status);
    EXPECT_THAT(run.output, HasSubstr(row.says));
    EXPECT_TRUE(stream_in(sim::image(sources / "build")) == row.carried);
  }
}

TEST(Build, SurvivesBeingKilledInEveryStep) {
  const fs::path folder = scratch("killed"), tools = scratch("tools");
  fs::create_directory(tools);
  for (const char* tool : {"mips-linux-gnu-gcc", "mips-linux-gnu-g++", "mips-linux-gnu-ld",
                           "mips-linux-gnu-objcopy", "lzma_alone"}) {
    // The target is made absolute because a relative one would be resolved from the folder of the
    // link. With that folder first in PATH, make finds these links before the real tools.
    fs::create_symlink(fs::absolute("tests/dying-tool"), tools / tool);
  }
  fs::create_directory(folder);
  const fs::path raw = scratch_file("killed/loader.bin", "last good");
  const fs::path elf = scratch_file("killed/loader.elf", "last good");

  // Each build dies one step later than the one before it.
  const std::string make = "PATH=" + shell_word(tools) +
                           ":$PATH setsid make image O=" + shell_word(folder) + "; exit $?";
  int kills = 0;
  command_result made;
  // A shell reports a child killed by SIGKILL as 128 + 9 = 137. The trailing exit keeps the shell
  // there to do so, and setsid puts make in a process group of its own.
  while ((made = shell(make)).status == 128 + SIGKILL) {
    ASSERT_LT(++kills, 100) << made.output;
    // After a kill, each file must be the old one or the finished new one, never a part. The two
    // are checked apart, so one may be new while the other is still old.
    const bytes left_raw = sim::read_file(raw), left_elf = sim::read_file(elf);
    ASSERT_TRUE(left_raw == "last good" || left_raw == demo_image().raw) << made.output;
    ASSERT_TRUE(left_elf == "last good" || left_elf == demo_image().elf) << made.output;
  }
  ASSERT_EQ(made.status, 0) << made.output;
  // Guards against a test that passes because hardly a step was killed.
  EXPECT_GT(kills, 20);
  EXPECT_TRUE(sim::read_file(raw) == demo_image().raw && sim::read_file(elf) == demo_image().elf);

  // A changed header still rebuilds just what includes it.
  EXPECT_THAT(make_image(folder, "--what-if=image/cache.h").output,
              testing::AllOf(HasSubstr("start/startup.o"), HasSubstr("loader/main.o"),
                             HasSubstr("image/loader.ld"), testing::Not(HasSubstr("unpack.o"))));
}

TEST(Build, RefusesToLinkWithoutAStream) {
  const fs::path folder = scratch("streamless");
  ASSERT_EQ(make_image(folder).status, 0);
  // Truncating gives stream.o a new date, so make takes it as up to date; removing the linked file
  // is what forces another link.
  fs::resize_file(folder / "obj/image/stream.o", 0);
  fs::remove(folder / "loader-linked.elf");
  const command_result made = make_image(folder);
  EXPECT_NE(made.status, 0);
  EXPECT_THAT(made.output, HasSubstr("the linked stream is shorter than its 13-byte header"));
}

TEST(Build, RefusesAnOutputFolderThatMakeCannotTrack) {
  for (const char* name : {"a b", "a=b", "a#b", "a&b", "a\\b", "a(b"}) {
    const command_result made = make_image(scratch(name));
    EXPECT_NE(made.status, 0) << name;
    EXPECT_THAT(made.output, HasSubstr("O must name one folder"));
  }
}

// A bad properties byte and a nonzero high half of the size pass the build; the loader itself
// halts on the former at boot.
TEST(Build, TakesKernelsAtTheLimitsAndFollowsContentsNotDates) {
  const struct {
    const char* name;
    bytes stream;
  } cases[] = {
      {"header only", header(1)},
      {"fills the room", header(room)},
      {"unstated", header(unstated)},
      {"high half set", header(1).replace(9, 4, "high")},
      {"bad properties", header(1, 255)},
      {"longest", stream_of_length(longest_stream())},
      {"longest", header(2)},
      {"it's \"odd\"; $(error) `false` #%:*\\", header(3)},
  };
  const fs::path folder = scratch("limits");
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path kernel = scratch_file(row.name, row.stream);
    // A day back makes the kernel older than the image from the row before, so comparing dates
    // alone would skip the build. The two rows named "longest" share one path and differ just in
    // contents.
    fs::last_write_time(kernel, fs::last_write_time(kernel) - std::chrono::hours(24));
    const command_result made = make_with(folder, kernel);
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(stream_in(sim::image(folder)) == row.stream);
  }
}

TEST(Build, GivesTheSameBytesInAnyFolder) {
  const fs::path here = scratch("here"), elsewhere = copy_of_the_sources("some where");
  ASSERT_EQ(make_image(here).status, 0);
  ASSERT_EQ(make_image("out", "-C " + shell_word(elsewhere)).status, 0);
  for (const char* name : {"loader.bin", "loader.elf", "loader-linked.elf"}) {
    EXPECT_TRUE(sim::read_file(here / name) == sim::read_file(elsewhere / "out" / name)) << name;
  }
}

TEST(Build, RefusesAnyOtherData) {
  const fs::path sources = copy_of_the_sources("stray");
  for (const char* stray : {"int counter;", "int counter = 1;", "extern const int table[] = {1};",
                            "const char* text() { return \"bare\"; }"}) {
    SCOPED_TRACE(stray);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before make runs. The next row overwrites it.
    std::ofstream(sources / "loader/stray.cpp") << stray;
    const command_result made = make_image("out", "-C " + shell_word(sources));
    EXPECT_NE(made.status, 0);
    EXPECT_THAT(made.output, HasSubstr("stray data"));
  }
}

}  // namespace
