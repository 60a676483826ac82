/*
 * Makes qnAdCallback known to scripts as a Behaviour, adding no members of its own.
 */
#include "host/sdk/wrap_qnAdCallback.h"

#include "binding/Class.h"
#include "host/sdk/qnAdCallback.h"

namespace korva::host {

void wrap_qnAdCallback(binding::State& s) {
  binding::beginClass<qnAdCallback, Behaviour>(s, "qnAdCallback");
}

}  // namespace korva::host
