# make image [KERNEL=path/to/kernel.lzma] [O=build] [CROSS_COMPILE=mips-linux-gnu-] [V=1]
# make bench [KERNEL=path/to/kernel.lzma] [DECODER_OPT=-Os]
#
# scripts/run and scripts/test install what is missing; nothing here does.

O ?= build
CROSS_COMPILE ?= mips-linux-gnu-
LZMA_DIR ?= /usr/include/lzma

# Nearly the whole boot is the decoder's main loop. Scheduling before register allocation makes it
# spill; the later pass, which hides load and multiply stalls, stays on. Split paths and the
# unrolling of only the tiniest loops save 2.5% more for 0.5 KB; unrolling larger ones gains nothing.
DECODER_OPT ?= -O2 -fno-schedule-insns -fsplit-paths -funroll-loops --param=max-unrolled-insns=20

# In a target's name these mean something to make or to the shell, and some fail silently.
SPECIAL := = : ; % \# $$ & | < > ( ) [ ] * ? \ ' " `
ifneq ($(words $(O))$(filter ~%,$(O))$(strip $(foreach c,$(SPECIAL),$(findstring $c,$(O)))),1)
$(error O must name one folder, with no blank, no leading ~ and none of $(SPECIAL) in its path)
endif

MAKEFLAGS += --no-builtin-rules --no-print-directory
COMMANDS := image bench sim test check-format format clean
.PHONY: $(COMMANDS) FORCE

OBJ := $(O)/obj
PRODUCTS := $(addprefix $(O)/,loader.bin loader.elf loader-linked.elf simulate run-tests)

# Make would take a kernel's bare name as a goal that is up to date, and build the demo.
STRAY_GOAL := $(firstword $(filter-out $(COMMANDS) $(PRODUCTS) $(OBJ)/%,$(MAKECMDGOALS)))
ifneq ($(STRAY_GOAL),)
$(error '$(STRAY_GOAL)' is no goal. To carry a kernel, write: make image KERNEL=$(STRAY_GOAL))
endif

ifneq ($(V),1)
Q := @
endif
step = @mkdir -p $(@D) && printf '  %-7s %s\n' $(1) $@

# A killed make cleans nothing up, and the next one trusts any file with a fresh date. So a command
# ends in $(OUTPUT) in place of $@: it writes under another name, and renames the file once whole.
# That name holds make's process number, since a killed make's tools may still be running.
NEW := new-$(shell echo $$PPID)
publish = mv -f $(1).$(NEW) $(1)
OUTPUT = $@.$(NEW) && $(call publish,$@)

# The list of headers goes first: a new target beside an old list could miss a later change.
OUTPUT_AND_DEPS = $@.$(NEW) -MD -MP -MT $@ -MF $@.d.$(NEW) && \
    $(call publish,$@.d) && $(call publish,$@)

image: $(O)/loader.bin $(O)/loader.elf

# ---- Code for the board

TARGET_FLAGS := -march=mips32r2 -mtune=24kc -EB -mabi=32 -msoft-float -mno-abicalls -fno-pic -G0 \
    -mno-check-zero-division -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables \
    -fno-jump-tables -fno-tree-switch-conversion -ffunction-sections -fdata-sections \
    -g -ffile-prefix-map="$$PWD"=. -I. -isystem $(LZMA_DIR) -D_LZMA_PROB32
WARNINGS := -Wall -Wextra -Werror
TARGET_CXXFLAGS := -std=c++20 -Os -fno-exceptions -fno-rtti $(WARNINGS)
TARGET_LDFLAGS := -EB --gc-sections --fatal-warnings

objects = $(patsubst %,$(OBJ)/%.o,$(basename $(sort $(wildcard $(1)))))
CONSOLE_OBJECTS := $(call objects,console/*.cpp)
LOADER_OBJECTS := $(call objects,start/*.S loader/*.cpp loader/libc/*.cpp image/*.S) \
    $(CONSOLE_OBJECTS) $(OBJ)/LzmaDec.o
DEMO_OBJECTS := $(call objects,demo/*.S demo/*.cpp) $(CONSOLE_OBJECTS)

# Rewritten only when a setting changes, so that another toolchain or decoder rebuilds the code.
$(OBJ)/settings: export SETTINGS = $(CROSS_COMPILE) $(LZMA_DIR) $(DECODER_OPT)
$(OBJ)/settings: FORCE | $(LZMA_DIR)/LzmaDec.c
	@mkdir -p $(@D) && echo "$$SETTINGS" | cmp -s - $@ || { echo "$$SETTINGS" >$(OUTPUT); }

$(OBJ)/%.o: %.cpp $(OBJ)/settings Makefile
	$(call step,CXX)
	$(Q)$(CROSS_COMPILE)g++ $(TARGET_FLAGS) $(TARGET_CXXFLAGS) -c $< -o $(OUTPUT_AND_DEPS)

$(OBJ)/%.o: %.S $(OBJ)/settings Makefile
	$(call step,AS)
	$(Q)$(CROSS_COMPILE)gcc $(TARGET_FLAGS) $(WARNINGS) -Wa,--fatal-warnings \
	    -c $< -o $(OUTPUT_AND_DEPS)

# Its headers are listed here, since a generated list would outlive a change of LZMA_DIR.
$(OBJ)/LzmaDec.o: $(LZMA_DIR)/LzmaDec.c $(wildcard $(LZMA_DIR)/*.h loader/libc/*.h) \
    $(OBJ)/settings Makefile
	$(call step,CC)
	$(Q)$(CROSS_COMPILE)gcc $(TARGET_FLAGS) -Iloader/libc $(DECODER_OPT) -c $< -o $(OUTPUT)

$(LZMA_DIR)/LzmaDec.c:
	@test -f $@ || { echo "error: $@ is missing: install lzma-dev, or set LZMA_DIR" >&2; exit 1; }

$(OBJ)/%.ld: %.lds Makefile
	$(call step,CPP)
	$(Q)$(CROSS_COMPILE)gcc -E -P -undef -x c -I. $< -o $(OUTPUT_AND_DEPS)

# ---- The kernel to carry

$(OBJ)/demo/demo.elf: $(OBJ)/demo/demo.ld $(DEMO_OBJECTS)
	$(call step,LD)
	$(Q)$(CROSS_COMPILE)ld $(TARGET_LDFLAGS) -T $^ -o $(OUTPUT)

$(OBJ)/demo/demo.bin: $(OBJ)/demo/demo.elf
	$(call step,OBJCOPY)
	$(Q)$(CROSS_COMPILE)objcopy -O binary $< $(OUTPUT)

# The packer's banner goes to stderr with its errors, so it is shown only on failure.
%.lzma: %.bin
	$(call step,LZMA)
	$(Q)said=$$({ lzma_alone e -lc1 -lp2 -pb2 -d23 $< $(OUTPUT); } 2>&1) || \
	    { echo "$$said" >&2; exit 1; }

# Real MIPS code at the size of a real kernel, for the benchmark and one test.
FULL_SIZE := $(OBJ)/full-size
FULL_SIZE_BYTES := 15931505
FULL_SIZE_LIBRARIES := libc.so.6 libstdc++.so.6 libm.so.6 libgomp.so.1 libgcc_s.so.1 \
    libc.a libstdc++.a libgcc.a
$(FULL_SIZE).bin: Makefile
	$(call step,JOIN)
	$(Q)for name in $(FULL_SIZE_LIBRARIES) $(FULL_SIZE_LIBRARIES); do \
	    cat "$$($(CROSS_COMPILE)gcc -print-file-name=$$name)" || exit; done >$@.$(NEW)
	$(Q)truncate -s '<$(FULL_SIZE_BYTES)' $(OUTPUT)

# A user's path reaches the shell unexpanded, through the environment, so it may hold any character.
ifeq ($(origin KERNEL),undefined)
export CARRIED := $(OBJ)/demo/demo.lzma
$(OBJ)/image/stream.dat: $(CARRIED)
BENCH_KERNEL := $(FULL_SIZE).lzma
else
export CARRIED := $(value KERNEL)
endif
unexport KERNEL

# Rewritten only when its bytes change, so the build follows what KERNEL holds, not its date.
$(OBJ)/image/stream.dat: FORCE
	@mkdir -p $(@D) && printf '  %-7s %s\n' KERNEL "$$CARRIED"
	$(Q)image/check-kernel "$$CARRIED"
	$(Q)cmp -s -- "$$CARRIED" $@ || { cat <"$$CARRIED" >$(OUTPUT); }

$(OBJ)/image/stream.o: $(OBJ)/image/stream.dat
$(OBJ)/image/stream.o: private TARGET_FLAGS += -DSTREAM_FILE='"$(OBJ)/image/stream.dat"'

# ---- The image

$(O)/loader-linked.elf: $(OBJ)/image/loader.ld $(LOADER_OBJECTS)
	$(call step,LD)
	$(Q)$(CROSS_COMPILE)ld $(TARGET_LDFLAGS) -T $^ -o $(OUTPUT)

$(O)/loader.bin: $(O)/loader-linked.elf
	$(call step,OBJCOPY)
	$(Q)$(CROSS_COMPILE)objcopy -O binary $< $(OUTPUT)

$(OBJ)/image/raw.o: $(O)/loader.bin
	$(call step,OBJCOPY)
	$(Q)$(CROSS_COMPILE)objcopy -I binary -O elf32-tradbigmips --strip-all \
	    --rename-section .data=.text,alloc,load,readonly,code,contents $< $(OUTPUT)

$(O)/loader.elf: $(OBJ)/image/wrap.ld $(OBJ)/image/raw.o
	$(call step,LD)
	$(Q)$(CROSS_COMPILE)ld -EB -z max-page-size=0x1000 -T $^ -o $(OUTPUT)

# ---- Code for this machine: the simulated board and the tests

HOST := $(OBJ)/host
host_objects = $(patsubst %.cpp,$(HOST)/%.o,$(sort $(wildcard $(1))))
BOARD_OBJECTS := $(filter-out %/main.o,$(call host_objects,sim/*.cpp))

$(HOST)/%.o: %.cpp Makefile
	$(call step,HOSTCXX)
	$(Q)$(CXX) -std=c++20 -O2 $(WARNINGS) -I. -c $< -o $(OUTPUT_AND_DEPS)

$(O)/simulate: $(HOST)/sim/main.o $(BOARD_OBJECTS)
	$(call step,HOSTLD)
	$(Q)$(CXX) $^ -lunicorn -o $(OUTPUT)

$(O)/run-tests: $(call host_objects,tests/*.cpp) $(BOARD_OBJECTS)
	$(call step,HOSTLD)
	$(Q)$(CXX) $^ -lunicorn -lgmock -lgtest_main -lgtest -pthread -o $(OUTPUT)

sim: $(O)/simulate

# The tests and the benchmark build their images elsewhere, never over the one that may be flashed.
test: $(O)/run-tests $(O)/simulate $(FULL_SIZE).bin $(FULL_SIZE).lzma
	$(Q)SIMULATE=$(O)/simulate FULL_SIZE=$(FULL_SIZE) $(O)/run-tests

bench: $(O)/simulate $(BENCH_KERNEL)
	$(Q)$(MAKE) image O=$(OBJ)/bench KERNEL="$(or $(BENCH_KERNEL),$$CARRIED)"
	$(Q)$(O)/simulate bench $(OBJ)/bench

FORMATTED := $(wildcard $(foreach kind,cpp h,*/*.$(kind) loader/libc/*.$(kind)))
check-format:
	$(Q)clang-format --dry-run --Werror $(FORMATTED)

format:
	$(Q)clang-format -i $(FORMATTED)

clean:
	$(Q)rm -rf $(OBJ) $(PRODUCTS) $(PRODUCTS:=.new-*)

-include $(wildcard $(OBJ)/*/*.d $(OBJ)/*/*/*.d)
