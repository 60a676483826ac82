// Renderer and SpriteRenderer for scripts, and the sorting layers they draw in.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"

namespace korva::binding {

// Registers the sorting layer lookups, then Renderer on Component and SpriteRenderer on Renderer,
// so sprites inherit enabled and the sorting properties.
void wrap_SpriteRenderer(State& s) {
  beginClass<SortingLayer>(s, "SortingLayer")
      .function<&SortingLayer::GetLayerValueFromName>("GetLayerValueFromName")
      .function<&SortingLayer::NameToID>("NameToID")
      .function<&SortingLayer::IDToName>("IDToName");
  // The layer is read and set by name; sortingLayerID is a view of it that converts with NameToID
  // on reading and IDToName on writing. Setting either property therefore changes the other.
  beginClass<Renderer, Component>(s, "Renderer")
      .property<&Renderer::enabled, &Renderer::setEnabled>("enabled")
      .property("sortingLayerName", &Renderer::sortingLayerName,
                [](Renderer* r, std::string name) { r->setSortingLayerName(std::move(name)); })
      .property(
          "sortingLayerID", [](Renderer* r) { return SortingLayer::NameToID(r->sortingLayerName()); },
          [](Renderer* r, int id) { r->setSortingLayerName(SortingLayer::IDToName(id)); })
      .property<&Renderer::sortingOrder, &Renderer::setSortingOrder>("sortingOrder");
  using SR = SpriteRenderer;
  // The engine's getter returns a handle for the sprite, so get() takes the plain pointer that the
  // binding passes on.
  beginClass<SR, Renderer>(s, "SpriteRenderer")
      .property(
          "sprite", [](SR* r) { return r->sprite().get(); }, [](SR* r, Sprite* sp) { r->setSprite(sp); })
      .property<&SR::color, &SR::setColor>("color")
      .property<&SR::flipX, &SR::setFlipX>("flipX")
      .property<&SR::flipY, &SR::setFlipY>("flipY");
}

}  // namespace korva::binding
