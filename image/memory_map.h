// The fixed addresses and sizes. C++, assembly, the link scripts and the build all read this file,
// so it holds nothing but plain numbers.
#pragma once

// Where the firmware places the image and enters it.
#define LOAD_ADDRESS 0x80060000

// The kernel is unpacked over the image's first copy, which is why the loader moves away first.
#define KERNEL_ADDRESS LOAD_ADDRESS

// Where the loader moves to, and the only address at which its C++ code can run.
#define LINK_BASE 0x81800000

// The bytes from the kernel address up to the link base, which bound both the kernel and the image
// that is moved. Written out so that the build's messages can quote it; the link checks it.
#define ROOM 24772608

#define STREAM_HEADER_SIZE 13
#define BSS_SIZE 32
#define STACK_SIZE 8192

// o32 has every caller leave this much stack, for its callee to save a0 to a3 in.
#define ARGUMENT_SAVE_AREA 16
