#include <memory>

#include "binding/Class.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

namespace {
// A callback read back by a script: a handle of its kind, or nil when none is set.
template <class Fn>
std::shared_ptr<Fn> handleOf(const Fn& fn) {
  return fn ? std::make_shared<Fn>(fn) : nullptr;
}
}  // namespace

void wrap_LinkImageText(binding::State& s) {
  using L = LinkImageText;
  // The loader's callback kind, so scripts can read back the function they set.
  binding::beginClass<L::SpriteLoader>(s, "LinkImageText.SpriteLoader")
      .method("Invoke", [](L::SpriteLoader* fn, std::string name) { return (*fn)(std::move(name)); });
  binding::beginClass<L, Text>(s, "LinkImageText")
      .method("SetVerticesDirty", [](L* t) { t->SetVerticesDirty(); })
      .method("OnPointerClick", [](L* t, PointerEventData& e) { t->OnPointerClick(e); })
      .staticProperty(
          "funLoadSprite", [] { return handleOf(L::funLoadSprite()); },
          [](L::SpriteLoader fn) { L::setFunLoadSprite(std::move(fn)); })
      .property(
          "onHrefClick", [](L* t) { return handleOf(t->onHrefClick()); },
          [](L* t, L::HrefClickEvent fn) { t->setOnHrefClick(std::move(fn)); });
  // A new script state starts without the loader of an earlier one (whose functions are gone).
  L::setFunLoadSprite({});
}

}  // namespace korva::host
