/*
 * Exposes a looping list component to scripts as a Behaviour subclass with two methods, and gives
 * scripts constructors for its two event types and for the list of unsigned numbers.
 */
#include "host/ui/lists/wrap_CInfinityLoopComponent.h"

#include <memory>
#include <vector>

#include "binding/Class.h"
#include "host/ui/lists/CInfinityLoopComponent.h"

namespace korva::host {

void wrap_CInfinityLoopComponent(binding::State& s) {
  using C = CInfinityLoopComponent;
  // The list onAutoMoveTo hands its listeners; the engine's registration may have made it already.
  if (!binding::isRegistered<std::vector<unsigned>>(s))
    binding::beginList<unsigned>(s, "UIntList").function("New", [] {
      // Each call makes a new empty list, owned through a shared_ptr.
      return std::make_shared<std::vector<unsigned>>();
    });
  // onDragMove, onAutoMoveTo: CInfinityLoopComponent::describe.
  binding::beginClass<C, Behaviour>(s, "CInfinityLoopComponent")
      .method<&C::SetAmount>("SetAmount")
      .method<&C::AutoMoveTo>("AutoMoveTo");
  // Scripts get a default-constructed event, separate from the ones a component already holds.
  binding::beginEvent<C::DragMoveEvent>(s, "CInfinityLoopComponent.DragMoveEvent").function("New", [] {
    return std::make_shared<C::DragMoveEvent>();
  });
  binding::beginEvent<C::AutoMoveToEvent>(s, "CInfinityLoopComponent.AutoMoveToEvent").function("New", [] {
    return std::make_shared<C::AutoMoveToEvent>();
  });
}

}  // namespace korva::host
