/*
 * Checks where things lie in the built image. The ELF form is put together again by hand from the
 * raw form and compared byte for byte, the symbols behind the stream are compared with computed
 * addresses, and the gap between code and stream is read as a run of texts. Streams of chosen
 * length move the end of the image to the alignments that matter.
 */
#include "tests/support.h"

namespace {

// An image whose length is `remainder` past a multiple of `multiple`.
sim::image image_ending_at(uint32_t remainder, uint32_t multiple) {
  const uint32_t front = demo_image().stream_offset();
  // Cancels the front's own remainder: if front % 32 is 20 and the remainder is 1, the stream
  // takes 64 + 1 - 20 = 45 bytes, and 20 + 45 is 1 past 64. The 2 * multiple keeps the length
  // above zero and longer than a header.
  return image_with(stream_of_length(2 * multiple + remainder - front % multiple));
}

bytes words(std::initializer_list<uint32_t> values, size_t size = 4) {
  bytes result;
  for (const uint32_t value : values) {
    result += sim::big_endian(value, size);
  }
  return result;
}

void pad(bytes& data, size_t multiple) {
  // Negating the unsigned size gives the distance to the next multiple, which holds for powers of
  // two: 5 bytes padded to 4 get 3 more, and 8 get none.
  data.append(-data.size() % multiple, '\0');
}

bytes elf_form_of(const bytes& raw) {
  using namespace std::string_literals;
  const uint32_t length = raw.size();
  // The symbol table starts at the first multiple of 4 behind the raw bytes, which begin at
  // 0x1000. Its 6 symbols of 16 bytes make 96; the names after it take 81 + 33 = 114 bytes, padded
  // to 116, so the section headers start at symtab + 212.
  const uint32_t symtab = (0x1000 + length + 3) & ~3, strtab = symtab + 96;

  bytes file = "\177ELF\1\2\1"s + bytes(9, '\0') + words({2, 8}, 2) +
               words({1, 0x80060000, 52, symtab + 212, 0}) + words({52, 32, 1, 40, 5, 4}, 2) +
               words({1, 0x1000, 0x80060000, 0x80060000, length, length, 5, 0x1000});
  pad(file, 0x1000);
  file += raw;
  pad(file, 4);
  file += words({0, 0, 0, 0}) + words({0, 0x80060000, 0, 0x03000001}) +
          words({1, 0x80060000, 0, 0x10000001}) + words({9, length, 0, 0x1000FFF1}) +
          words({33, 0x80060000, 0, 0x10000001}) + words({58, 0x80060000 + length, 0, 0x10000001});
  file += "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"s;
  file += "_binary_loader_bin_end\0"s;
  file += "\0.symtab\0.strtab\0.shstrtab\0.text\0"s;
  pad(file, 4);
  return file + bytes(40, '\0') + words({27, 1, 6, 0x80060000, 0x1000, length, 0, 0, 1, 0}) +
         words({1, 2, 0, 0, symtab, 96, 3, 2, 4, 16}) +
         words({9, 3, 0, 0, strtab, 81, 0, 0, 1, 0}) +
         words({17, 3, 0, 0, strtab + 81, 33, 0, 0, 1, 0});
}

TEST(Layout, ElfFormIsExactAtEveryAlignment) {
  // The first four remainders need 0, 3, 2 and 1 bytes of padding before the symbol table; the
  // last ends one byte short of a page.
  for (const uint32_t remainder : {0, 1, 2, 3, 0xFFF}) {
    const sim::image image = image_ending_at(remainder, 0x1000);
    ASSERT_EQ(image.raw.size() % 0x1000, remainder);
    EXPECT_TRUE(image.elf == elf_form_of(image.raw)) << remainder;
  }
}

TEST(Layout, BssAndStackFollowTheStream) {
  // The filler brings the end of the stream up to a multiple of 32, as in 21 + 11.
  for (const auto& [remainder, filler] : {std::pair{0, 0}, {1, 31}, {21, 11}, {31, 1}}) {
    SCOPED_TRACE(remainder);
    const sim::image image = image_ending_at(remainder, 32);
    const uint32_t end = link_base + image.raw.size(), bss = end + filler;
    EXPECT_THAT(image.symbols, testing::IsSupersetOf(std::map<std::string, uint32_t>{
                                   {"startup", link_base},
                                   {"stream_end", end},
                                   {"bss_start", bss},
                                   {"stream_left", bss},
                                   {"stream_pos", bss + 4},
                                   {"decoder_state", bss + 8},
                                   {"kernel_size", bss + 24},
                                   {"kernel_addr", bss + 28},
                                   {"bss_end", bss + 32},
                                   {"stack_top", bss + 32 + 8192}}));
  }
}

TEST(Layout, OnlyTheTextsLieBetweenCodeAndStream) {
  const sim::image& image = demo_image();
  const uint32_t stream = image.stream_offset();
  EXPECT_EQ(image.code_size % 4, 0);
  EXPECT_LE(stream, 12 * 1024);

  std::vector<bytes> texts;
  for (size_t offset = image.code_size; offset < stream;) {
    texts.push_back(&image.raw[offset]);
    // A text takes its NUL and zeros up to a multiple of 4: "done!\n" has 6 characters, 7 with the
    // NUL, and fills 8 bytes. The stream follows without padding, so the last slot may be cut
    // short, hence the min below.
    bytes slot = texts.back() + '\0';
    pad(slot, 4);
    EXPECT_EQ(image.raw.substr(offset, std::min(slot.size(), stream - offset)), slot);
    offset += slot.size();
  }
  EXPECT_THAT(
      texts,
      testing::UnorderedElementsAre(
          "", "fatal error in lp_Print!", "\n\nTrelvan kernel loader for AR7XXX/AR9XXX\n",
          "Copyright (C) 2026 The Trelvan loader authors\n", "Incorrect LZMA stream properties!\n",
          "\nSystem halted!\n", "Decompressing kernel... ", "done!\n", "failed, ", "data error!\n",
          "Starting kernel at %08x...\n\n"));
}

}  // namespace
