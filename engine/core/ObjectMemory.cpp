#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

namespace {
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxSlabbed = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Under AddressSanitizer objects use the plain heap, so use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainHeap = true;
#else
constexpr bool kPlainHeap = false;
#endif

struct FreeNode {
  FreeNode* next;
};

// One free list per size class; chunks are never returned to the system.
struct Slabs {
  std::mutex mutex;
  FreeNode* free[kMaxSlabbed / kGranule + 1] = {};
  std::vector<void*> chunks;

  void* take(std::size_t cls) {
    std::lock_guard lock(mutex);
    if (!free[cls]) refill(cls);
    FreeNode* n = free[cls];
    free[cls] = n->next;
    return n;
  }
  void give(void* p, std::size_t cls) {
    std::lock_guard lock(mutex);
    auto* n = static_cast<FreeNode*>(p);
    n->next = free[cls];
    free[cls] = n;
  }
  void refill(std::size_t cls) {
    std::size_t size = cls * kGranule;
    char* chunk = static_cast<char*>(std::aligned_alloc(64, kChunkBytes));
    if (!chunk) throw std::bad_alloc();
    chunks.push_back(chunk);
    // Thread the chunk in address order so consecutive allocations are adjacent.
    std::size_t count = kChunkBytes / size;
    for (std::size_t i = count; i-- > 0;) {
      auto* n = reinterpret_cast<FreeNode*>(chunk + i * size);
      n->next = free[cls];
      free[cls] = n;
    }
  }
};

Slabs& slabs() {
  static Slabs* s = new Slabs();  // lives for the whole process: objects may be freed at exit
  return *s;
}

std::size_t classOf(std::size_t size) {
  return (size + kGranule - 1) / kGranule;
}
}  // namespace

void* Object::operator new(std::size_t size) {
  if (size > kMaxSlabbed || kPlainHeap) return ::operator new(size);
  return slabs().take(classOf(size));
}

void Object::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size > kMaxSlabbed || kPlainHeap) {
    ::operator delete(p);
    return;
  }
  slabs().give(p, classOf(size));
}

}  // namespace korva
