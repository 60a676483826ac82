#pragma once
// What every renderer shares: an enabled flag and its place in the draw order.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Describe.h"

namespace korva {

class Renderer : public Component {
  KORVA_OBJECT(Renderer, Component)
 public:
  // A disabled renderer draws nothing.
  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  // The sorting layer the renderer draws in ("Default" unless set).
  const std::string& sortingLayerName() const { return m_sortingLayerName; }
  void setSortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
  // The sorting layer by its id (SortingLayer::NameToID).
  int sortingLayerID() const;
  void setSortingLayerID(int id);
  // Draw order inside the sorting layer: higher draws later, on top.
  int sortingOrder() const { return m_sortingOrder; }
  void setSortingOrder(int order) { m_sortingOrder = order; }

  template <class D>
  static void describe(D& d) {
    using R = Renderer;
    d.property("enabled", getter<&R::enabled>, setter<&R::setEnabled>).prefab("enabled");
    d.property("sortingLayerName", getter<&R::sortingLayerName>, setter<&R::setSortingLayerName>)
        .prefab("sortingLayerName");
    d.property("sortingLayerID", getter<&R::sortingLayerID>, setter<&R::setSortingLayerID>);
    d.property("sortingOrder", getter<&R::sortingOrder>, setter<&R::setSortingOrder>).prefab("sortingOrder");
  }

 protected:
  Renderer() = default;

 private:
  std::string m_sortingLayerName = "Default";
  int m_sortingOrder = 0;
  bool m_enabled = true;
};

}  // namespace korva
