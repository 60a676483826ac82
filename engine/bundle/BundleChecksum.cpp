/*
 * Computes a running XXH64 hash of bytes fed in pieces, leaving out those from kChecksumOffset up
 * to kHeaderSize.
 */
#include <xxhash.h>

#include <algorithm>

#include "engine/bundle/BundleFormat.h"

namespace korva {

using namespace bundleformat;

BundleChecksum::BundleChecksum() : m_state(XXH64_createState()) {
  XXH64_reset(static_cast<XXH64_state_t*>(m_state), 0);
}

BundleChecksum::~BundleChecksum() {
  XXH64_freeState(static_cast<XXH64_state_t*>(m_state));
}

// m_at carries the stream position from call to call, so the split into pieces doesn't change the
// result, but the bytes must come in order from the start.
void BundleChecksum::add(const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  auto* state = static_cast<XXH64_state_t*>(m_state);
  while (n > 0) {
    if (m_at >= kChecksumOffset && m_at < kHeaderSize) {
      size_t skip = std::min<uint64_t>(n, kHeaderSize - m_at);
      p += skip;
      n -= skip;
      m_at += skip;
      continue;
    }
    // Stops where the gap begins, so the next turn can skip it.
    size_t take = m_at < kChecksumOffset ? std::min<uint64_t>(n, kChecksumOffset - m_at) : n;
    XXH64_update(state, p, take);
    p += take;
    n -= take;
    m_at += take;
  }
}

uint64_t BundleChecksum::digest() const {
  return XXH64_digest(static_cast<const XXH64_state_t*>(m_state));
}

}  // namespace korva
