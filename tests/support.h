// What the tests share. They run from the project's root, and build every image with the real
// Makefile. Expected numbers are spelled out here, never taken from the memory map.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/board.h"

using sim::bytes;
using sim::event;
using enum sim::ending::kind;

constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t link_base = 0x81800000;
constexpr uint32_t room = 24'772'608;
constexpr uint32_t unstated = 0xFFFFFFFF;

// Free RAM, for the texts and buffers that a test hands to a routine.
constexpr uint32_t spare_ram = 0x83000000;

struct command_result {
  int status;
  std::string output;  // stdout and stderr together
};

// A path in a folder that lasts as long as the test program.
std::filesystem::path scratch(const std::string& name);
std::filesystem::path scratch_file(const std::string& name, const bytes& contents);

// A path that `make test` passes in the environment.
std::string from_make(const char* name);

std::string shell_word(const std::string& text);
command_result shell(const std::string& command);
command_result make_image(const std::filesystem::path& folder, const std::string& arguments = "");
command_result make_with(const std::filesystem::path& folder, const std::filesystem::path& kernel);

const sim::image& demo_image();

// A size that the build would refuse is put into the finished image, as damage in flash would be.
sim::image image_with(const bytes& stream);

// A board whose loader stands at the link base, ready for calls.
struct loaded_board : sim::board {
  explicit loaded_board(const sim::image& loader = demo_image());
};

// The eight words of the BSS.
std::vector<uint32_t> globals(const sim::board& board, const sim::image& image);

// An .lzma header with an 8 MiB dictionary.
bytes header(uint32_t size, uint8_t properties = 0);
uint32_t declared_size(const bytes& stream);

// A stream of `length` bytes that the build accepts.
bytes stream_of_length(size_t length);

bytes dirt(size_t length);

// The two cache operations on each of `count` lines.
std::vector<event> flush_of(uint32_t first_line, uint32_t count);
