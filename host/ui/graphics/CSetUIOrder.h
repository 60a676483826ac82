#pragma once
// Gives its object a canvas of its own that sorts above its parent's, with a fixed order on the sorting
// layer "uiLayer", and a graphic raycaster so that the canvas takes presses. Acts once, when it starts.
#include "engine/core/Component.h"

namespace korva::host {

class CSetUIOrder : public Behaviour {
  KORVA_OBJECT(CSetUIOrder, Behaviour)
 public:
  // Serialised field, for prefabs: "m_order".
  int m_order = 3;  // the canvas's sorting order

  // Takes the object's canvas (adding one when there is none), adds a graphic raycaster, and sets the
  // canvas to override sorting with m_order on "uiLayer".
  void Start() override;

  // Registers the component type and its serialised field (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.prefabField("m_order", member<&CSetUIOrder::m_order>);
  }
};

}  // namespace korva::host
