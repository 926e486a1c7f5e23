#include "platform/memory.h"

#include <cstdlib>

namespace {

struct MemoryState {
  // The fault plan, cleared by MemFaultsReset.
  int requests = 0;
  int failAt = 0;
  bool persistent = false;
  // Blocks held, counted across resets: blocks outlive a test's plan.
  long liveBlocks = 0;
};

MemoryState memory;

bool Refused() {
  int n = ++memory.requests;
  return memory.failAt != 0 && (n == memory.failAt || (memory.persistent && n > memory.failAt));
}

}  // namespace

void* MemAlloc(size_t size) {
  if (Refused()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++memory.liveBlocks;
  return block;
}

void* MemResize(void* block, size_t size) {
  if (block == nullptr) return MemAlloc(size);
  if (Refused()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void MemFree(void* block) {
  if (block == nullptr) return;
  --memory.liveBlocks;
  std::free(block);
}

void MemFaultsReset() {
  memory = MemoryState{};
}

void MemFaultsPlan(int nth, bool persistent) {
  memory.failAt = nth;
  memory.persistent = persistent;
}

int MemRequestCount() {
  return memory.requests;
}

long MemLiveBlocks() {
  return memory.liveBlocks;
}
