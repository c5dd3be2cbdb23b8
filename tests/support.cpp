/*
 * Builds loader images through make and supplies the files, streams and boards that the tests
 * start from. Everything is written below one temporary folder, which goes away when the program
 * ends. shell catches a command's output in a file there, make_image and make_with run through
 * shell, and build turns a failed make into an exception. image_with rests on all of these to put
 * a given stream into an image.
 */
#include "tests/support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct temporary_folder {
  temporary_folder() {
    // mkdtemp replaces the X's in path itself, so path holds the real name afterwards.
    if (!mkdtemp(path.data())) {
      throw std::runtime_error("cannot make " + path);
    }
  }
  ~temporary_folder() { fs::remove_all(path); }

  std::string path = fs::temp_directory_path() / "trelvan-XXXXXX";
};

sim::image build(const std::optional<fs::path>& kernel = {}) {
  // Each build goes into the same folder and replaces the one before.
  const fs::path folder = scratch("image");
  const command_result made = kernel ? make_with(folder, *kernel) : make_image(folder);
  if (made.status != 0) {
    throw std::runtime_error(made.output);
  }
  return sim::image(folder);
}

bytes reversed(const bytes& data) {
  return {data.rbegin(), data.rend()};
}

}  // namespace

fs::path scratch(const std::string& name) {
  // Made at the first call and shared by all later ones, so equal names mean the same file.
  static const temporary_folder folder;
  return fs::path(folder.path) / name;
}

fs::path scratch_file(const std::string& name, const bytes& contents) {
  std::ofstream(scratch(name), std::ios::binary) << contents;
  return scratch(name);
}

std::string from_make(const char* name) {
  const char* value = std::getenv(name);
  if (!value) {
    throw std::runtime_error(std::string(name) + " is not set: run the tests with scripts/test");
  }
  return value;
}

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    word += c == '\'' ? "'\\''" : std::string(1, c);
  }
  return word + "'";
}

command_result shell(const std::string& command) {
  const fs::path output = scratch("output");
  // The settings of the make that runs the tests must not reach the builds under test.
  const std::string line =
      "unset MAKEFLAGS KERNEL O; (" + command + ") >" + shell_word(output) + " 2>&1";
  const int status = std::system(line.c_str());
  // A command ended by a signal has no exit status and reports -1. The output file is shared, so
  // it is read before another command can replace it.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, sim::read_file(output)};
}

command_result make_image(const fs::path& folder, const std::string& arguments) {
  // The arguments go in unquoted and may hold several words; callers quote paths themselves, as
  // make_with does.
  return shell("make -j8 image O=" + shell_word(folder) + " " + arguments);
}

command_result make_with(const fs::path& folder, const fs::path& kernel) {
  return make_image(folder, "KERNEL=" + shell_word(kernel));
}

const sim::image& demo_image() {
  static const sim::image image = build();
  return image;
}

sim::image image_with(const bytes& stream) {
  const bytes size_field = stream.substr(5, 4);
  const uint32_t size = declared_size(stream);
  const bool refused = size == 0 || (size > room && size != unstated);

  // make sees a stream of unstated size in place of one it would refuse, such as 0 or room + 1.
  const bytes built = refused ? bytes(stream).replace(5, 4, 4, '\xFF') : stream;
  sim::image image = build(scratch_file("stream.lzma", built));
  if (refused) {
    const size_t offset = image.stream_offset() + 5;
    image.raw.replace(offset, 4, size_field);
    // The real size goes back into both copies of the image, so that they agree. In the ELF file
    // the image's bytes begin at 0x1000.
    image.elf.replace(0x1000 + offset, 4, size_field);
  }
  return image;
}

loaded_board::loaded_board(const sim::image& loader) : board(loader) {
  instruction_bound = 1'000'000'000;
  load_at_link_base();
}

std::vector<uint32_t> globals(const sim::board& board, const sim::image& image) {
  std::vector<uint32_t> words;
  for (uint32_t offset = 0; offset < 32; offset += 4) {
    words.push_back(board.read_word(image.symbol("bss_start") + offset));
  }
  return words;
}

bytes header(uint32_t size, uint8_t properties) {
  // big_endian gives the high byte first and the header wants the low one, hence reversed. The
  // result has 13 bytes: properties, dictionary size, and both halves of the size, where an
  // unstated size is all ones in both.
  return bytes(1, properties) + reversed(sim::big_endian(8 << 20)) +
         reversed(sim::big_endian(size)) + bytes(4, size == unstated ? '\xFF' : '\0');
}

uint32_t declared_size(const bytes& stream) {
  // Reads the low half of the size only, and throws if the stream has fewer than 5 bytes.
  return sim::read_big_endian(reversed(stream.substr(5, 4)), 0);
}

bytes stream_of_length(size_t length) {
  bytes stream = header(1);
  while (stream.size() < length) {
    // The pattern repeats every 251 bytes, not at a power of two, so data copied to a place 32 or
    // 256 bytes off does not match. A length below 13 still yields the whole header.
    stream += static_cast<char>(stream.size() % 251);
  }
  return stream;
}

bytes dirt(size_t length) {
  return bytes(length, sim::board::dirt);
}

std::vector<event> flush_of(uint32_t first_line, uint32_t count) {
  std::vector<event> operations;
  for (uint32_t i = 0; i < count; ++i) {
    // Both operations on a line come before the next line: two lines from 0x81800000 give 0x15 and
    // 0x10 there, then both at 0x81800020.
    operations.push_back({event::kind::cache, 0x15, first_line + 32 * i});
    operations.push_back({event::kind::cache, 0x10, first_line + 32 * i});
  }
  return operations;
}
