#include <fstream>

#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

fs::path copy_of_the_sources(const std::string& name) {
  const fs::path copy = scratch(name);
  fs::create_directory(copy);
  for (const char* entry : {"Makefile", "console", "demo", "image", "loader", "start"}) {
    fs::copy(entry, copy / entry, fs::copy_options::recursive);
  }
  return copy;
}

size_t longest_stream() {
  return room - demo_image().stream_offset();
}

TEST(Build, RefusesBadKernelsAndLeavesNoNewImage) {
  const struct {
    fs::path kernel;
    const char* complaint;
    const char* limit;
  } cases[] = {
      {scratch("absent"), "is missing", "13"},
      {"", "is missing", "13"},
      {scratch(""), "is missing", "13"},
      {scratch_file("short", header(1).substr(0, 12)), "is 12 bytes long", "13"},
      {scratch_file("size-0", header(0)), "size of 0 bytes", "24772608"},
      {scratch_file("size-4G", header(0).replace(9, 1, "\1")), "size of 0 bytes", "24772608"},
      {scratch_file("over", header(room + 1)), "size of 24772609 bytes", "24772608"},
      {scratch_file("huge", header(0xFFFFFFFE)), "size of 4294967294 bytes", "24772608"},
      {scratch_file("long", stream_of_length(longest_stream() + 1)), "too long", "24772608"},
  };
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

TEST(Build, RefusesAnOutputFolderThatMakeCannotTrack) {
  for (const char* name : {"a b", "a=b", "a#b", "a&b", "a\\b", "a(b"}) {
    const command_result made = make_image(scratch(name));
    EXPECT_NE(made.status, 0) << name;
    EXPECT_THAT(made.output, HasSubstr("O must name one folder"));
  }
}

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
    fs::last_write_time(kernel, fs::last_write_time(kernel) - std::chrono::hours(24));
    const command_result made = make_with(folder, kernel);
    ASSERT_EQ(made.status, 0) << made.output;
    const sim::image image(folder);
    EXPECT_TRUE(image.raw.substr(image.stream_offset()) == row.stream);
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
    std::ofstream(sources / "loader/stray.cpp") << stray;
    const command_result made = make_image("out", "-C " + shell_word(sources));
    EXPECT_NE(made.status, 0);
    EXPECT_THAT(made.output, HasSubstr("stray data"));
  }
}

}  // namespace
