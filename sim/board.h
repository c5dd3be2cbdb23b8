// A simulated AR7xxx/AR9xxx board: a 24Kc core, 64 MiB of dirty RAM, the UART, and the firmware's
// part in a boot. It has no caches: it records cache operations, and they do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/image.h"

struct uc_struct;

namespace sim {

// General registers, by number.
enum gpr { at = 1, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, sp = 29, ra = 31 };

struct event {
  enum class kind { cp0_write, cache, sync, ehb, uart_read, uart_write };

  kind what;
  uint32_t target = 0;  // CP0 register (plus 32 for each select), cache operation, or UART offset
  uint32_t value = 0;   // the word written or read, or the cache operation's address

  bool operator==(const event&) const = default;
};

struct ending {
  enum class kind { kernel_entered, halted, fault, out_of_instructions, arrived };

  kind how;
  uint32_t address = 0;  // where the core stopped, or what a faulty access was aimed at
  std::string detail = {};
};

struct access {
  bool is_write;
  uint32_t address;
  uint32_t size;
};

std::ostream& operator<<(std::ostream& out, const event& event);
std::ostream& operator<<(std::ostream& out, ending::kind kind);
std::ostream& operator<<(std::ostream& out, const ending& ending);

// The processor as the firmware leaves it.
struct entry_state {
  entry_state();

  std::array<uint32_t, 32> registers;  // all different by default
  uint32_t status = 0x00400004;
  uint32_t config = 0x80000082;  // a 24Kc lets software change only K0
};

class board {
 public:
  static constexpr char dirt = '\xA5';

  // `loader` must outlive the board.
  explicit board(const image& loader);
  board(const board&) = delete;

  // The firmware's part: each places the image and stands ready to run its first instruction.
  void load_elf(const entry_state& state = {});
  void load_at_link_base(const entry_state& state = {});

  // Each goes on from where the core last stopped.
  ending run();
  ending run_to(uint32_t address);  // a branch or jump target

  // Calls one routine of the image at the link base. It has `arrived` once the routine returns.
  ending call(const std::string& routine, const std::vector<uint32_t>& arguments = {});
  void begin_call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

  // From now on, a load or store that `allowed` refuses is a fault. This slows the core down.
  void guard_memory(std::function<bool(const access&)> allowed);

  // Addresses are those that the loader uses.
  bytes read(uint32_t address, uint32_t length) const;
  uint32_t read_word(uint32_t address) const;
  void write(uint32_t address, std::string_view data);
  void write_word(uint32_t address, uint32_t word) { write(address, big_endian(word)); }
  uint32_t reg(int number) const;

  // The record so far. A delay slot counts as an instruction even where its branch annuls it.
  const std::vector<event>& events() const { return events_; }
  void clear_events() { events_.clear(); }
  bytes console() const;
  uint64_t instructions() const { return instructions_; }
  uint32_t deepest_stack() const;  // in bytes below stack_top

  // The UART reads as busy this many times: at the start, and after every character.
  uint32_t uart_busy_polls = 2;

  // For each run. The default is ample for a kernel that fills the room and does not compress.
  uint64_t instruction_bound = 20'000'000'000;

  // A record that outgrows this is a fault, so a runaway loop cannot use up the host's memory. Two
  // flushes of the whole room, the most that a boot can ask for, make 3.1 million events.
  size_t event_bound = 4'000'000;

 private:
  struct close_engine {
    void operator()(uc_struct* engine) const;
  };

  void hook_core();
  void hook_instructions_of_interest();
  void enter(uint32_t address, const entry_state& state);
  void set_reg(int number, uint32_t value);
  void stop(ending why);
  void record(const event& event);

  void on_block(uint32_t address, uint32_t size);
  void on_instruction(uint32_t address);
  uint32_t on_uart_read(uint32_t offset, uint32_t size);
  void on_uart_write(uint32_t offset, uint32_t size, uint32_t value);

  const image& loader_;
  bytes ram_;
  std::unique_ptr<uc_struct, close_engine> engine_;
  std::function<bool(const access&)> allowed_;

  std::vector<event> events_;
  uint64_t instructions_ = 0;
  uint32_t lowest_sp_;
  uint32_t uart_polls_ = 0;

  uint32_t pc_ = 0;  // the start of the current stretch of code
  uint32_t goal_ = 0;
  uint64_t last_instruction_ = 0;
  bool under_way_ = false;
  std::optional<ending> ending_;
};

}  // namespace sim
