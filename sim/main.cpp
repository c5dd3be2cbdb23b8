// The simulated board's command line, for scripts/run and `make bench`.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "image/memory_map.h"
#include "sim/board.h"

namespace {

using sim::ending;

constexpr const char* usage = R"(usage: simulate boot|demo|bench FOLDER
  boot   runs the image in FOLDER up to the kernel's entry, and shows the console
  demo   goes on into the kernel, which must need nothing but RAM and the UART
  bench  counts what the boot costs
)";

void require(const ending& end, ending::kind expected) {
  if (end.how != expected) {
    std::ostringstream message;
    message << "the kernel was not entered: " << end;
    throw std::runtime_error(message.str());
  }
}

void boot(const sim::image& image, bool run_kernel) {
  sim::board board(image);
  board.load_elf();
  const ending end = board.run();
  // Printed before require can throw, so a boot that fails still shows how far it came.
  std::cout << board.console() << std::flush;
  require(end, ending::kind::kernel_entered);

  if (run_kernel) {
    // The console's text goes on growing in the second run, so the kernel's part starts at this
    // length. How the kernel ends is reported but not required.
    const size_t shown = board.console().size();
    const ending kernel_end = board.run();
    std::cout << board.console().substr(shown) << "simulate: " << end << ", then " << kernel_end;
  } else {
    std::cout << "simulate: " << end << "; it needs a real board, so the run stops here";
  }
  std::cout << std::endl;
}

void bench(const sim::image& image) {
  sim::board board(image);
  board.uart_busy_polls = 0;
  board.load_elf();

  // The loader keeps no count of the bytes that it produces, and a header need not state one.
  uint32_t unpacked = 0;
  board.guard_memory([&](const sim::access& access) {
    // An address below KERNEL_ADDRESS wraps round to a large number, so one comparison tests both
    // ends of the room. A byte that is written twice counts twice.
    if (access.is_write && access.address - KERNEL_ADDRESS < ROOM) {
      unpacked += access.size;
    }
    return true;
  });

  require(board.run_to(image.symbol("loader_run")), ending::kind::arrived);
  const uint64_t start_up = board.instructions();
  require(board.run_to(image.symbol("unpack_kernel")), ending::kind::arrived);
  const uint64_t before_unpacking = board.instructions();
  // On entry to unpack_kernel, ra holds its return address, so this run ends when the function
  // returns. If the counts at the four stops were 100, 150, 950 and 1000, start-up would be 100,
  // unpacking 800 and the rest 100.
  require(board.run_to(board.reg(sim::ra)), ending::kind::arrived);
  const uint64_t unpacking = board.instructions() - before_unpacking;
  require(board.run(), ending::kind::kernel_entered);
  const uint64_t in_all = board.instructions();

  const auto row = [](const char* name, uint64_t count) {
    std::printf("%-32s %12" PRIu64 "\n", name, count);
  };
  row("instructions: start-up", start_up);
  row("              unpacking", unpacking);
  row("              the rest", in_all - start_up - unpacking);
  row("              in all", in_all);
  // The factor 1.0 makes this a floating-point division: 10 instructions for 4 bytes show as 2.50,
  // not 2.
  std::printf("%-32s %12.2f\n", "              per unpacked byte", 1.0 * in_all / unpacked);
  row("bytes unpacked", unpacked);
  row("bytes in front of the stream", image.stream_offset());
  row("bytes of stack, at the deepest", board.deepest_stack());
}

}  // namespace

// Returns 2 after showing the usage, and 1 when loading the image or running it throws, which
// includes an ending that require turns down.
int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  try {
    if (command == "boot" || command == "demo") {
      boot(sim::image(argv[2]), command == "demo");
    } else if (command == "bench") {
      bench(sim::image(argv[2]));
    } else {
      std::cerr << usage;
      return 2;
    }
  } catch (const std::exception& error) {
    std::cerr << "simulate: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
