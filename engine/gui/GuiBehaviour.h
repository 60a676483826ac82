#pragma once
// A behaviour that draws immediate-mode GUI: while it is enabled on an active object, the frame's GUI pass
// calls its OnGUI once per GUI event (layout, then repaint), in the order the behaviours were made.
#include "engine/core/Component.h"

namespace korva {

class GuiBehaviour : public Behaviour {
  KORVA_OBJECT(GuiBehaviour, Behaviour)
 public:
  GuiBehaviour();
  ~GuiBehaviour() override;
  // Draws this behaviour's GUI with the GUI calls (engine/gui/Gui.h).
  virtual void OnGUI() {}
};

}  // namespace korva
