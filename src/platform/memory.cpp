#include "platform/memory.h"

#include <cstdlib>

namespace {

// The fault plan, cleared by ResetMemFaults.
struct FaultPlan {
  int requests = 0;
  int failAt = 0;
  bool persistent = false;
  bool runtimeToo = false;
};

struct MemoryState {
  FaultPlan plan;
  // Blocks held, counted across resets: blocks outlive a test's plan.
  long liveBlocks = 0;
};

MemoryState g_memory;

// With failAt 3, request 3 is refused; persistent refuses 4 onwards too. Zero refuses none.
bool Refused() {
  FaultPlan& p = g_memory.plan;
  int n = ++p.requests;
  return p.failAt != 0 && (n == p.failAt || (p.persistent && n > p.failAt));
}

}  // namespace

void* MemAlloc(size_t size) {
  if (Refused()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++g_memory.liveBlocks;
  return block;
}

void* MemResize(void* block, size_t size) {
  if (block == nullptr) return MemAlloc(size);
  if (Refused()) return nullptr;
  // realloc with size 0 might free the block, hence 1.
  return std::realloc(block, size == 0 ? 1 : size);
}

void MemFree(void* block) {
  if (block == nullptr) return;
  --g_memory.liveBlocks;
  std::free(block);
}

void ResetMemFaults() {
  g_memory.plan = FaultPlan{};
}

void MemFaultsPlan(int nth, bool persistent, bool runtimeToo) {
  g_memory.plan.failAt = nth;
  g_memory.plan.persistent = persistent;
  g_memory.plan.runtimeToo = runtimeToo;
}

bool MemRuntimeRequestRefused() {
  return g_memory.plan.runtimeToo && Refused();
}

int MemRequestCount() {
  return g_memory.plan.requests;
}

long MemLiveBlocks() {
  return g_memory.liveBlocks;
}
