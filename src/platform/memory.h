// The allocation service of the resource library.
//
// Blocks that the library obtains, resizes or releases, and blocks that callers hand to it
// for keeping (whose size it may change), come from here. A test can make the N-th request
// fail and can count the blocks still held.
#pragma once

#include <cstddef>

// A block of at least size bytes (a zero size still gives a distinct block), or null.
[[nodiscard]] void* MemAlloc(size_t size);
// Resizes block (null acts as MemAlloc); on failure null and the block is unchanged.
[[nodiscard]] void* MemResize(void* block, size_t size);
void MemFree(void* block);

// Fault injection and accounting for tests. Requests (MemAlloc and MemResize) are counted
// from the last reset; the nth one fails, and with persistent every later one too. With
// runtimeToo the plan also counts and refuses the C++ runtime's allocations (operator new of
// strings and containers), one request each, wherever a test program routes them here.
void ResetMemFaults();
void MemFaultsPlan(int nth, bool persistent = false, bool runtimeToo = false);
int MemRequestCount();
// For a test program's replacement of operator new: when the plan covers the runtime's
// allocations, counts one request and answers whether the plan refuses it; otherwise false.
bool MemRuntimeRequestRefused();
// Blocks obtained and not yet released, counted since the process started.
long MemLiveBlocks();
