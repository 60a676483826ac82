#pragma once
// The event lists scripts reach through binding::beginEvent are the engine's own.
#include "engine/core/EventList.h"

namespace korva::binding {

template <class... A>
using Event = korva::EventList<A...>;

}  // namespace korva::binding
