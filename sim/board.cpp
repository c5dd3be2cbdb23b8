/*
 * Runs the loader's image on an emulated MIPS core and reports why it stopped. The constructor
 * maps the RAM and the UART and sets the hooks; load_elf, load_at_link_base or begin_call then
 * puts code, registers and pc_ in place, and only after that can run or run_to start the core.
 * While it runs, the hooks call back into the board, which appends to events_ and ends the run
 * through stop. pc_ keeps the start of the last stretch of code, from which the next run goes on.
 */
#include "sim/board.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "image/memory_map.h"
#include "sim/elf.h"

namespace sim {
namespace {

constexpr uint32_t ram_size = 64 << 20;

// The firmware's own code lies below the load address, where the loader never goes.
constexpr uint32_t firmware_code = 0x80001000;
// The return address for the firmware's stub and for called routines. Reaching it ends a run,
// whatever goal the run had.
constexpr uint32_t firmware_return = 0x80002000;

constexpr uint32_t uart_uncached = 0xB8020000;
constexpr uint32_t uart_window = 0x1000;
constexpr uint32_t transmit_holding_register = 0x00;
constexpr uint32_t line_status_register = 0x14;
constexpr uint32_t holding_register_empty = 0x20;

// A beq of register 0 with itself and an offset of -1 word. The offset counts from the delay slot,
// so the branch lands on itself.
constexpr uint32_t branch_to_itself = 0x1000FFFF;
constexpr uint32_t mtc0_t0_config = 0x40888000;
constexpr uint32_t mtc0_t1_status = 0x40896000;
constexpr uint32_t jr_ra = 0x03E00008;
constexpr uint32_t nop = 0;

struct instruction {
  uint32_t word;

  // The top 11 bits are opcode 0x10 (COP0) and the operation 4 (move to): 0x10 * 32 + 4 = 0x204.
  bool is_mtc0() const { return word >> 21 == 0x204; }
  bool is_cache() const { return word >> 26 == 0x2F; }
  // The mask drops the field that selects the kind of sync, so each kind matches.
  bool is_sync() const { return (word & ~0x7C0) == 0x0F; }
  bool is_ehb() const { return word == 0xC0; }
  // The shift keeps the immediate's sign bit and drops the rest. So 0x27BDFFE0 (-32) matches,
  // while 0x27BD0020 (+32), which closes a frame, does not.
  bool opens_frame() const { return word >> 15 == 0x27BD8000 >> 15; }  // addiu sp, sp, -n
  bool is_of_interest() const {
    return is_mtc0() || is_cache() || is_sync() || is_ehb() || opens_frame();
  }

  uint32_t rs() const { return word >> 21 & 31; }
  uint32_t rt() const { return word >> 16 & 31; }
  // Select 1 of register 16 becomes 48, so registers that share a number stay apart in the record.
  uint32_t cp0_register() const { return (word >> 11 & 31) + 32 * (word & 7); }
  int16_t immediate() const { return static_cast<int16_t>(word); }
};

// KSEG0 and KSEG1 are both windows on the first 512 MiB.
uint32_t physical(uint32_t address) {
  // Both 0x80060000 and 0xA0060000 become 0x00060000, and the UART's 0xB8020000 becomes
  // 0x18020000.
  return address & 0x1FFFFFFF;
}

std::string hex(uint32_t value) {
  char text[sizeof "0x12345678"];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

void check(uc_err error) {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(std::string("emulator: ") + uc_strerror(error));
  }
}

// The hooks are registered with the board's own address, so a board must stay where it was
// constructed.
board& owner(void* user_data) {
  return *static_cast<board*>(user_data);
}

// With `first` above `last`, the hook covers every address.
template <typename Callback>
void add_hook(uc_engine* engine, int type, board* owner, Callback callback, uint32_t first = 1,
              uint32_t last = 0) {
  uc_hook handle;
  // The unary plus turns a lambda without captures into a plain function pointer, the only form
  // that the C interface can call. The handle is not kept, so a hook lasts as long as the engine.
  check(uc_hook_add(engine, &handle, type, reinterpret_cast<void*>(+callback), owner, first, last));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const event& event) {
  // Indexed by the enumerator's value, so the names must keep the order of event::kind.
  constexpr const char* names[] = {"cp0_write", "cache", "sync", "ehb", "uart_read", "uart_write"};
  return out << names[static_cast<int>(event.what)] << '(' << event.target << ", "
             << hex(event.value) << ')';
}

std::ostream& operator<<(std::ostream& out, ending::kind kind) {
  // These must keep the order of ending::kind.
  constexpr const char* names[] = {"kernel entered", "halted in a loop", "fault",
                                   "bound on instructions reached", "arrived"};
  return out << names[static_cast<int>(kind)];
}

std::ostream& operator<<(std::ostream& out, const ending& ending) {
  return out << ending.how << " at " << hex(ending.address) << (ending.detail.empty() ? "" : ": ")
             << ending.detail;
}

entry_state::entry_state() {
  for (uint32_t number = 0; number < registers.size(); ++number) {
    // Register 4 gets 0x04040404 and register 31 gets 0x1F1F1F1F, so a value shows which register
    // it came from.
    registers[number] = 0x01010101 * number;
  }
}

void board::close_engine::operator()(uc_engine* engine) const {
  uc_close(engine);
}

board::board(const image& loader)
    : loader_(loader), ram_(ram_size, dirt), lowest_sp_(loader.symbol("stack_top")) {
  uc_engine* engine;
  check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &engine));
  // Owned from here on, so the engine is closed if a later step of the constructor throws.
  engine_.reset(engine);
  check(uc_ctl_set_cpu_model(engine, UC_CPU_MIPS32_24KC));
  // The core works directly on ram_'s buffer, which must therefore never be reallocated. engine_
  // is declared after ram_, so it is closed before the buffer goes.
  check(uc_mem_map_ptr(engine, 0, ram_size, UC_PROT_ALL, ram_.data()));
  check(uc_mmio_map(
      engine, physical(uart_uncached), uart_window,
      [](uc_engine*, uint64_t offset, unsigned size, void* self) -> uint64_t {
        return owner(self).on_uart_read(offset, size);
      },
      this,
      [](uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self) {
        owner(self).on_uart_write(offset, size, value);
      },
      this));
  hook_core();
  hook_instructions_of_interest();
}

void board::hook_core() {
  add_hook(engine_.get(), UC_HOOK_BLOCK, this,
           [](uc_engine*, uint64_t address, uint32_t size, void* self) {
             owner(self).on_block(address, size);
           });
  add_hook(engine_.get(), UC_HOOK_MEM_INVALID, this,
           [](uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
             owner(self).stop({ending::kind::fault, uint32_t(address), "no memory there"});
             // False tells the emulator that the access was not repaired. Its own error then ends
             // the run, but the reason given to stop is already in place.
             return false;
           });
  // The emulator loses the exact place of an exception, but not the stretch of code that it was in.
  add_hook(engine_.get(), UC_HOOK_INTR, this, [](uc_engine*, uint32_t, void* self) {
    owner(self).stop({ending::kind::fault, owner(self).pc_,
                      "processor exception in the code that starts there"});
  });
}

// A hook on every instruction would be many times slower.
void board::hook_instructions_of_interest() {
  for (uint32_t offset = 0; offset < loader_.code_size; offset += 4) {
    if (!instruction{read_big_endian(loader_.raw, offset)}.is_of_interest()) {
      continue;
    }
    // The same code runs first where the firmware put it and then at the link base, so each
    // instruction is watched at both. The firmware's stub lies at neither, so its CP0 writes leave
    // no events.
    for (const uint32_t address : {LOAD_ADDRESS + offset, LINK_BASE + offset}) {
      add_hook(
          engine_.get(), UC_HOOK_CODE, this,
          [](uc_engine*, uint64_t pc, uint32_t, void* self) { owner(self).on_instruction(pc); },
          address, address);
    }
  }
}

void board::guard_memory(std::function<bool(const access&)> allowed) {
  allowed_ = std::move(allowed);
  add_hook(engine_.get(), UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, this,
           [](uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* self) {
             const access made{type == UC_MEM_WRITE, uint32_t(address), uint32_t(size)};
             // This kind of hook cannot veto an access. A refusal only notes the fault and stops
             // the core.
             if (!owner(self).allowed_(made)) {
               owner(self).stop({ending::kind::fault, made.address,
                                 made.is_write ? "stray write" : "stray read"});
             }
           });
}

void board::load_elf(const entry_state& state) {
  const bytes& elf = loader_.elf;
  // Only the first program header is used, and only its p_filesz bytes are written. Memory that
  // the segment claims beyond them keeps its dirt.
  const size_t segment = ELF_FIELD(elf, 0, Elf32_Ehdr, e_phoff);
  write(ELF_FIELD(elf, segment, Elf32_Phdr, p_paddr),
        std::string_view(elf).substr(ELF_FIELD(elf, segment, Elf32_Phdr, p_offset),
                                     ELF_FIELD(elf, segment, Elf32_Phdr, p_filesz)));
  enter(ELF_FIELD(elf, 0, Elf32_Ehdr, e_entry), state);
}

void board::load_at_link_base(const entry_state& state) {
  write(LINK_BASE, loader_.raw);
  enter(LINK_BASE, state);
}

// The emulator offers no way to set Config, so the firmware runs real instructions for it.
void board::enter(uint32_t address, const entry_state& state) {
  // The stub moves t0 to Config and t1 to Status, then returns; the nop fills the jump's delay
  // slot.
  write(firmware_code, big_endian(mtc0_t0_config) + big_endian(mtc0_t1_status) + big_endian(jr_ra) +
                           big_endian(nop));
  set_reg(t0, state.config);
  set_reg(t1, state.status);
  set_reg(ra, firmware_return);
  pc_ = firmware_code;
  if (run_to(firmware_return).how != ending::kind::arrived) {
    throw std::runtime_error("the firmware cannot run with Status " + hex(state.status));
  }

  // This must follow the stub, which used t0, t1 and ra. Register 0 is skipped because it always
  // reads as zero.
  for (size_t number = 1; number < state.registers.size(); ++number) {
    set_reg(number, state.registers[number]);
  }
  pc_ = address;
  // The stub's instructions do not count towards the image's.
  instructions_ = 0;
}

void board::begin_call(const std::string& routine, const std::vector<uint32_t>& arguments) {
  // Six arguments need 24 bytes, and five need 20, rounded up to 24 to keep the stack aligned to
  // 8. With four or fewer the save area's 16 bytes remain the minimum. The fifth argument lands at
  // stack + 16, just above that area.
  const uint32_t frame = std::max<uint32_t>(ARGUMENT_SAVE_AREA, (4 * arguments.size() + 7) & ~7);
  const uint32_t stack = loader_.symbol("stack_top") - frame;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i < 4) {
      set_reg(a0 + i, arguments[i]);
    } else {
      write_word(stack + 4 * i, arguments[i]);
    }
  }
  set_reg(sp, stack);
  set_reg(ra, firmware_return);
  pc_ = loader_.symbol(routine);
}

ending board::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
  begin_call(routine, arguments);
  return run();
}

ending board::run() {
  return run_to(firmware_return);
}

ending board::run_to(uint32_t address) {
  goal_ = address;
  // The bound is counted from here, so each run gets the full allowance.
  last_instruction_ = instructions_ + instruction_bound;
  under_way_ = false;
  ending_.reset();

  // The zeros set no time limit and no instruction count; the hooks end the run.
  const uc_err error = uc_emu_start(engine_.get(), pc_, 0, 0, 0);
  if (!ending_) {
    ending_ = {ending::kind::fault, pc_, uc_strerror(error)};
  }
  return *ending_;
}

void board::stop(ending why) {
  // The first reason wins, so nothing reported while the core winds down can replace it.
  if (!ending_) {
    ending_ = std::move(why);
  }
  uc_emu_stop(engine_.get());
}

void board::record(const event& event) {
  if (events_.size() >= event_bound) {
    return stop({ending::kind::fault, pc_, "too many events from the code that starts there"});
  }
  events_.push_back(event);
}

// Runs before each straight stretch of code. A run's first stretch is exempt, so that it can leave
// the place where the last run stopped, and because the image starts at the kernel's address.
void board::on_block(uint32_t address, uint32_t size) {
  pc_ = address;
  if (under_way_) {
    // Tested before the kernel's address, so run_to(KERNEL_ADDRESS) ends as arrived and not as
    // kernel_entered.
    if (address == goal_ || address == firmware_return) {
      return stop({ending::kind::arrived, address});
    }
    if (address == KERNEL_ADDRESS) {
      return stop({ending::kind::kernel_entered, address});
    }
    // The branch and its delay slot make 8 bytes. A longer stretch does other work, so it is no
    // bare halt loop.
    if (size <= 8 && read_word(address) == branch_to_itself) {
      return stop({ending::kind::halted, address});
    }
    if (instructions_ >= last_instruction_) {
      return stop({ending::kind::out_of_instructions, address});
    }
  }
  under_way_ = true;
  // The whole stretch is counted before it runs, and the bound is tested only between stretches,
  // so a run may overshoot by part of one.
  instructions_ += size / 4;
}

void board::on_instruction(uint32_t address) {
  // The hook fires before the instruction executes, so the registers read below still hold its
  // operands.
  const instruction next{read_word(address)};
  if (next.is_mtc0()) {
    record({event::kind::cp0_write, next.cp0_register(), reg(next.rt())});
  } else if (next.is_cache()) {
    record({event::kind::cache, next.rt(), reg(next.rs()) + next.immediate()});
  } else if (next.is_sync()) {
    record({event::kind::sync});
  } else if (next.is_ehb()) {
    record({event::kind::ehb});
  } else if (next.opens_frame() && address >= LINK_BASE) {
    // sp has not moved yet, so the negative immediate is added here: 0x81802000 with -32 gives
    // 0x81801FE0. The minimum is kept across runs.
    lowest_sp_ = std::min(lowest_sp_, reg(sp) + next.immediate());
  }
}

uint32_t board::on_uart_read(uint32_t offset, uint32_t size) {
  if (offset != line_status_register || size != 4) {
    stop({ending::kind::fault, uart_uncached + offset, "not a word read of the line status"});
    return 0;
  }
  // Every other bit says the opposite, so that testing a wrong one shows.
  uint32_t status = holding_register_empty;
  // With the default of 2, a poll loop reads 0xDF twice and then 0x20.
  if (uart_polls_ < uart_busy_polls) {
    ++uart_polls_;
    status ^= 0xFF;
  }
  record({event::kind::uart_read, offset, status});
  return status;
}

void board::on_uart_write(uint32_t offset, uint32_t size, uint32_t value) {
  if (offset != transmit_holding_register || size != 4) {
    return stop({ending::kind::fault, uart_uncached + offset, "not a word write of a character"});
  }
  // A character is accepted only after enough status reads since the last one, which catches code
  // that sends without waiting.
  if (uart_polls_ < uart_busy_polls) {
    return stop({ending::kind::fault, uart_uncached, "character written to a busy UART"});
  }
  uart_polls_ = 0;
  record({event::kind::uart_write, offset, value});
}

// Rebuilt from the events, so clear_events also empties this text.
bytes board::console() const {
  bytes sent;
  for (const event& event : events_) {
    if (event.what == event::kind::uart_write) {
      sent += static_cast<char>(event.value);
    }
  }
  return sent;
}

uint32_t board::deepest_stack() const {
  return loader_.symbol("stack_top") - lowest_sp_;
}

// Taken straight from the buffer that the core runs on, so it shows the core's latest stores.
bytes board::read(uint32_t address, uint32_t length) const {
  return ram_.substr(physical(address), length);
}

uint32_t board::read_word(uint32_t address) const {
  return read_big_endian(ram_, physical(address));
}

void board::write(uint32_t address, std::string_view data) {
  // Goes through the engine, which refuses an unmapped address, and check turns that into an
  // exception.
  check(uc_mem_write(engine_.get(), physical(address), data.data(), data.size()));
}

uint32_t board::reg(int number) const {
  uint32_t value;
  // Unicorn numbers the general registers consecutively from UC_MIPS_REG_0, so a gpr value serves
  // as the offset.
  check(uc_reg_read(engine_.get(), UC_MIPS_REG_0 + number, &value));
  return value;
}

void board::set_reg(int number, uint32_t value) {
  check(uc_reg_write(engine_.get(), UC_MIPS_REG_0 + number, &value));
}

}  // namespace sim
