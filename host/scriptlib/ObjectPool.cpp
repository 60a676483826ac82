/*
 * Keeps the log call out of the pool template, whose header includes no logging.
 */
#include "host/scriptlib/ObjectPool.h"

#include "engine/core/Log.h"

namespace korva::host::detail {

void logRepeatedRelease() {
  Log::error("Internal error. Trying to destroy object that is already released to pool.");
}

}  // namespace korva::host::detail
