#pragma once
// Turns the two characters backslash and n into a line break in its object's text, on every frame, so
// texts from data files can hold line breaks.
#include "engine/core/Component.h"

namespace korva::host {

class CTextLineFeed : public Behaviour {
  KORVA_OBJECT(CTextLineFeed, Behaviour)
 public:
  void Update() override;

  // Registers the component type (safe to repeat).
  static void registerType();
};

}  // namespace korva::host
