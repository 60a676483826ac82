// The one definition of the Ogg Vorbis decoder (other files include it header-only).
// The decoder sizes its tables from the stream's headers, so a damaged file could ask for gigabytes;
// its allocations go through a per-thread budget instead, and a request past it fails as out of memory.
// Allocations outside a VorbisMemoryScope or a VorbisArenaUse fail.
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>

#include "engine/assets/AudioCodec.h"

namespace korva {
namespace {
// Every block is zeroed and linked into a per-thread list, so that whatever the decoder forgets to free
// (it leaks temporary tables when it gives up on a damaged stream) is freed at the end of the scope.
struct Block {
  size_t size;
  Block* prev;
  Block* next;
};
constexpr size_t kHeader =
    (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
thread_local size_t t_budget = 0;
thread_local Block* t_blocks = nullptr;

Block* blockOf(void* ptr) {
  return reinterpret_cast<Block*>(static_cast<unsigned char*>(ptr) - kHeader);
}

void* budgetMalloc(size_t size) {
  if (size > t_budget || size > SIZE_MAX - kHeader) return nullptr;
  auto* b = static_cast<Block*>(::malloc(size + kHeader));
  if (!b) return nullptr;
  t_budget -= size;
  // Zeroed: when the decoder gives up half way through its comment list, it frees every slot of
  // the list, the ones it never filled included.
  ::memset(reinterpret_cast<unsigned char*>(b) + kHeader, 0, size);
  *b = {size, nullptr, t_blocks};
  if (t_blocks) t_blocks->prev = b;
  t_blocks = b;
  return reinterpret_cast<unsigned char*>(b) + kHeader;
}

void budgetFree(void* ptr) {
  if (!ptr) return;
  Block* b = blockOf(ptr);
  t_budget += b->size;
  if (b->prev) b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  if (t_blocks == b) t_blocks = b->next;
  ::free(b);
}

void* budgetRealloc(void* ptr, size_t size) {
  if (!ptr) return budgetMalloc(size);
  size_t old = blockOf(ptr)->size;
  void* fresh = budgetMalloc(size);
  if (!fresh) return nullptr;
  ::memcpy(fresh, ptr, old < size ? old : size);
  budgetFree(ptr);
  return fresh;
}
}  // namespace

VorbisMemoryScope::VorbisMemoryScope(size_t budget) {
  t_budget = budget;
}

VorbisMemoryScope::~VorbisMemoryScope() {
  while (t_blocks) budgetFree(reinterpret_cast<unsigned char*>(t_blocks) + kHeader);
  t_budget = 0;
}

VorbisArenaUse::VorbisArenaUse(VorbisArena& arena)
    : m_arena(arena), m_savedBudget(t_budget), m_savedBlocks(t_blocks) {
  t_budget = arena.m_budget;
  t_blocks = static_cast<Block*>(arena.m_blocks);
}

VorbisArenaUse::~VorbisArenaUse() {
  m_arena.m_budget = t_budget;
  m_arena.m_blocks = t_blocks;
  t_budget = m_savedBudget;
  t_blocks = static_cast<Block*>(m_savedBlocks);
}

VorbisArena::~VorbisArena() {
  VorbisArenaUse use(*this);
  while (t_blocks) budgetFree(reinterpret_cast<unsigned char*>(t_blocks) + kHeader);
}
}  // namespace korva

namespace korva {
namespace {
// The decoder sizes a lookup table with (int) floor(...) of a value that a damaged stream can make
// huge; keeping floor's result in int range makes that cast defined, and the decoder then rejects
// the stream by its own checks.
double floorInIntRange(double v) {
  double f = ::floor(v);
  if (!(f >= double(INT_MIN))) return double(INT_MIN);
  return f > double(INT_MAX) ? double(INT_MAX) : f;
}
}  // namespace
}  // namespace korva

#define floor(v) ::korva::floorInIntRange(v)
#define malloc(size) ::korva::budgetMalloc(size)
#define free(ptr) ::korva::budgetFree(ptr)
#define realloc(ptr, size) ::korva::budgetRealloc(ptr, size)
// Streams read through a FILE* (see AudioCodecStream.cpp), so the stdio entry points stay in.
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
