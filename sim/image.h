// What `make image` leaves in its output folder, as the simulated board reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace sim {

using bytes = std::string;

bytes read_file(const std::filesystem::path& path);

// The board is big-endian, and so are its files.
uint32_t read_big_endian(std::string_view data, size_t offset, size_t size = 4);
bytes big_endian(uint32_t value, size_t size = 4);

struct image {
  explicit image(const std::filesystem::path& folder);

  // The link address of a global symbol. Throws if there is none.
  uint32_t symbol(const std::string& name) const;

  // The length of the code and texts in front of the stream.
  uint32_t stream_offset() const { return symbol("stream_start") - symbol("startup"); }

  bytes raw;  // loader.bin
  bytes elf;  // loader.elf

  // From loader-linked.elf.
  std::map<std::string, uint32_t> symbols;
  uint32_t code_size = 0;
};

}  // namespace sim
