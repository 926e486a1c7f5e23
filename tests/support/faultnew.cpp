// The test programs' operator new and delete: every form (plain and array, nothrow, aligned)
// asks the allocation service's fault plan first, so that a plan that covers the runtime's
// allocations (MemFaultsPlan with runtimeToo) refuses the strings and containers of the code
// under test as it refuses the library's own blocks. A refused request throws std::bad_alloc,
// or gives null for the nothrow forms, as the runtime does when memory runs out. Without such
// a plan they behave as the runtime's own.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/memory.h"
#include "support/faultnew.h"

namespace {

int g_paused = 0;  // RuntimeFaultsPaused objects alive

void* Obtain(std::size_t size, std::size_t alignment) {
  if (g_paused == 0 && MemRuntimeRequestRefused()) return nullptr;
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
      block = std::malloc(size);
    } else if (::posix_memalign(&block, alignment, size) != 0) {
      block = nullptr;
    }
    if (block != nullptr) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void* ObtainOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Obtain(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

std::size_t Alignment(std::align_val_t alignment) {
  return static_cast<std::size_t>(alignment);
}

}  // namespace

RuntimeFaultsPaused::RuntimeFaultsPaused() {
  ++g_paused;
}

RuntimeFaultsPaused::~RuntimeFaultsPaused() {
  --g_paused;
}

void* operator new(std::size_t size) {
  return ObtainOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return ObtainOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Obtain(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Obtain(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return ObtainOrThrow(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ObtainOrThrow(size, Alignment(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Obtain(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Obtain(size, Alignment(alignment));
}

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
