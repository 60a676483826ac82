#pragma once
// The empty component scripts see for the ad callbacks; it has no behaviour.
#include "engine/core/Component.h"

namespace korva::host {

class qnAdCallback : public Behaviour {
  KORVA_OBJECT(qnAdCallback, Behaviour)
};

}  // namespace korva::host
