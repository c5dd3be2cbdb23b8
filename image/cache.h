// The primary caches, as both the entry routine and the hand-off address them.
#pragma once

#define CACHE_LINE_SIZE 32

#define HIT_WRITEBACK_INVALIDATE_D 0x15
#define HIT_INVALIDATE_I 0x10
