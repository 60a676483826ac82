// The sorting layers for scripts: names, ids and order values.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/SortingLayer.h"

namespace korva::binding {

void wrap_SortingLayer(State& s) {
  beginClass<SortingLayer>(s, "SortingLayer")
      .function<&SortingLayer::GetLayerValueFromName>("GetLayerValueFromName")
      .function<&SortingLayer::NameToID>("NameToID")
      .function<&SortingLayer::IDToName>("IDToName");
}

}  // namespace korva::binding
