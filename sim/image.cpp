/*
 * Loads a built loader from its output folder and converts the big-endian bytes of its files. The
 * image constructor takes the raw and ELF forms whole, then walks the section headers of the
 * linked file to add up the executable code and collect the global symbols that symbol() looks up.
 * A file that is missing or cut ends in a std::runtime_error.
 */
#include "sim/image.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim/elf.h"

namespace sim {
namespace {

// The linker writes the table of sections last, so a file that holds all of it is whole.
bytes read_elf(const std::filesystem::path& path) {
  bytes file = read_file(path);
  // The size test must come before ELF_FIELD, or a short file would end in std::out_of_range from
  // read_big_endian without its path in the message.
  if (!file.starts_with(ELFMAG) || file.size() < sizeof(Elf32_Ehdr) ||
      file.size() < ELF_FIELD(file, 0, Elf32_Ehdr, e_shoff) +
                        ELF_FIELD(file, 0, Elf32_Ehdr, e_shnum) * sizeof(Elf32_Shdr)) {
    throw std::runtime_error(path.string() + " is cut, or is no ELF file");
  }
  return file;
}

}  // namespace

bytes read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  return std::move(contents).str();
}

uint32_t read_big_endian(std::string_view data, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) {
    // Without the cast a signed char would spread its sign: 0x80 would set the upper 24 bits too.
    value = value << 8 | static_cast<uint8_t>(data.at(offset + i));
  }
  return value;
}

bytes big_endian(uint32_t value, size_t size) {
  bytes result;
  while (size-- > 0) {
    // Once decremented, size is the number of bytes still to follow: 0x1234 in 2 bytes is shifted
    // by 8 for 0x12, then by 0 for 0x34. A size above 4 would shift by 32 or more, which is
    // undefined.
    result += static_cast<char>(value >> 8 * size);
  }
  return result;
}

image::image(const std::filesystem::path& folder)
    : raw(read_file(folder / "loader.bin")), elf(read_elf(folder / "loader.elf")) {
  const bytes linked = read_elf(folder / "loader-linked.elf");
  const auto section = [&](uint32_t index) {
    return ELF_FIELD(linked, 0, Elf32_Ehdr, e_shoff) + index * sizeof(Elf32_Shdr);
  };

  for (uint32_t index = 0; index < ELF_FIELD(linked, 0, Elf32_Ehdr, e_shnum); ++index) {
    const size_t header = section(index);
    const uint32_t size = ELF_FIELD(linked, header, Elf32_Shdr, sh_size);
    if (ELF_FIELD(linked, header, Elf32_Shdr, sh_flags) & SHF_EXECINSTR) {
      code_size += size;
    }
    if (ELF_FIELD(linked, header, Elf32_Shdr, sh_type) != SHT_SYMTAB) {
      continue;
    }

    // sh_link of a symbol table is the index of the section with its names; st_name is an offset
    // into that section, and a name runs up to its NUL.
    const size_t names_header = section(ELF_FIELD(linked, header, Elf32_Shdr, sh_link));
    const size_t names = ELF_FIELD(linked, names_header, Elf32_Shdr, sh_offset);
    const size_t table = ELF_FIELD(linked, header, Elf32_Shdr, sh_offset);
    for (size_t entry = table; entry < table + size; entry += sizeof(Elf32_Sym)) {
      if (ELF32_ST_BIND(ELF_FIELD(linked, entry, Elf32_Sym, st_info)) == STB_GLOBAL) {
        symbols[&linked.at(names + ELF_FIELD(linked, entry, Elf32_Sym, st_name))] =
            ELF_FIELD(linked, entry, Elf32_Sym, st_value);
      }
    }
  }

  // Has to follow the loop, which fills the symbols that it compares.
  if (raw.size() != symbol("stream_end") - symbol("startup")) {
    throw std::runtime_error((folder / "loader.bin").string() + " is cut, or is of another build");
  }
}

uint32_t image::symbol(const std::string& name) const {
  const auto found = symbols.find(name);
  if (found == symbols.end()) {
    throw std::runtime_error("the loader has no global symbol " + name);
  }
  return found->second;
}

}  // namespace sim
