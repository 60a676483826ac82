#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/UISystem.h"

namespace korva {

EventSystem::State EventSystem::s;

namespace {
// The state by a short name, for the helpers below.
EventSystem::State& g = EventSystem::s;

constexpr float kDoubleClickSeconds = 0.3f;

bool enabledBehaviour(Component* c) {
  auto* b = objectCast<Behaviour>(c);
  return !b || b->isActiveAndEnabled();
}

// The raycast filters of the graphic's object and of every object above it (masks and clips among them)
// must all let the point through.
bool passesFilters(GameObject* go, Vector2 point, const Camera* camera) {
  for (Transform* t = go->transform(); t; t = t->parent())
    for (Component* c : t->gameObject()->components()) {
      if (!enabledBehaviour(c)) continue;
      if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(c); f && !f->IsRaycastLocationValid(point, camera))
        return false;
    }
  return true;
}

// The sort key of a canvas for raycasts: overlay canvases above every camera's.
struct CanvasKey {
  int overlay, layer, order;
  auto operator<=>(const CanvasKey&) const = default;
};
}  // namespace

template <class H>
H* findHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (Component* c : t->gameObject()->components())
      if (auto* h = dynamic_cast<H*>(c); h && enabledBehaviour(c)) return h;
  return nullptr;
}

template <class H>
GameObject* handlerObject(GameObject* go) {
  H* h = findHandler<H>(go);
  return h ? dynamic_cast<Component*>(h)->gameObject() : nullptr;
}

#define KORVA_HANDLER(H) template H* findHandler<H>(GameObject*); template GameObject* handlerObject<H>(GameObject*);
KORVA_HANDLER(IPointerEnterHandler)
KORVA_HANDLER(IPointerExitHandler)
KORVA_HANDLER(IPointerDownHandler)
KORVA_HANDLER(IPointerUpHandler)
KORVA_HANDLER(IPointerClickHandler)
KORVA_HANDLER(IInitializePotentialDragHandler)
KORVA_HANDLER(IBeginDragHandler)
KORVA_HANDLER(IDragHandler)
KORVA_HANDLER(IEndDragHandler)
KORVA_HANDLER(IDropHandler)
KORVA_HANDLER(IScrollHandler)
KORVA_HANDLER(ISelectHandler)
#undef KORVA_HANDLER

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) {
  struct Hit {
    CanvasKey key;
    int depth;
    RaycastResult result;
  };
  std::vector<Hit> hits;
  // The rect test runs over each canvas's flat list of targets; the rest only for graphics under the point.
  std::vector<RaycastCandidate> candidates;
  for (size_t c = 0;; ++c) {
    // Asked again per canvas: a location filter may have changed the UI and had the lists gathered anew.
    const std::vector<Canvas*>& canvases = RaycastTargets::canvases();
    if (c >= canvases.size()) break;
    Canvas* canvas = canvases[c];
    if (!GraphicRaycaster::CanvasTakesRaycasts(*canvas)) continue;
    // A nested canvas is seen as its root is: through the root's camera, or as an overlay.
    bool overlay = canvas->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay;
    const Camera* camera = overlay ? nullptr : canvas->drawCamera();
    candidates.clear();
    RaycastTargets::candidates(c, point, camera, candidates);
    if (candidates.empty()) continue;
    CanvasKey key{overlay ? 1 : 0, canvas->sortingLayerValue(), canvas->sortingOrder()};
    std::sort(candidates.begin(), candidates.end(),
              [](const RaycastCandidate& a, const RaycastCandidate& b) { return a.depth < b.depth; });
    for (const RaycastCandidate& hit : candidates) {
      Graphic* gr = hit.graphic;
      if (!gr->isActiveAndEnabled() || !gr->raycastTarget()) continue;
      if (!CanvasGroup::GroupBlocksRaycasts(gr->gameObject())) continue;
      if (!passesFilters(gr->gameObject(), point, camera)) continue;
      RaycastResult r;
      r.gameObject = gr->gameObject();
      r.graphic = gr;
      r.eventCamera = camera;
      r.sortingLayer = key.layer;
      r.sortingOrder = key.order;
      r.depth = hit.depth;
      r.screenPosition = point;
      hits.push_back({key, hit.depth, r});
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.key != b.key) return a.key > b.key;
    return a.depth > b.depth;
  });
  std::vector<RaycastResult> out;
  out.reserve(hits.size());
  for (Hit& h : hits) out.push_back(h.result);
  return out;
}

namespace {
template <class H, class Fn>
void send(GameObject* go, Fn&& fn) {
  if (H* h = findHandler<H>(go)) invokeGuarded([&] { fn(*h); });
}

// The objects from go up to the root.
std::vector<GameObject*> chainOf(GameObject* go) {
  std::vector<GameObject*> chain;
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) chain.push_back(t->gameObject());
  return chain;
}

template <class H, class Fn>
void sendToObject(GameObject* go, Fn&& fn) {
  for (Component* c : go->components())
    if (auto* h = dynamic_cast<H*>(c); h && enabledBehaviour(c)) invokeGuarded([&] { fn(*h); });
}

// Exit to the objects the pointer left and enter to those it reached, each up to the common ancestor
// (moving from a child to its parent sends the parent nothing).
void moveEnter(PointerEventData& e, GameObject* now) {
  GameObject* old = e.pointerEnter.get();
  if (old == now) return;
  std::vector<GameObject*> from = chainOf(old), to = chainOf(now);
  auto shared = [](const std::vector<GameObject*>& chain, GameObject* go) {
    return std::find(chain.begin(), chain.end(), go) != chain.end();
  };
  for (GameObject* go : from)
    if (!shared(to, go)) sendToObject<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  e.pointerEnter = now;
  for (auto it = to.rbegin(); it != to.rend(); ++it)
    if (!shared(from, *it))
      sendToObject<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void press(PointerEventData& e, const RaycastResult& hit) {
  e.pressPosition = e.position;
  e.pointerPressRaycast = hit;
  e.eligibleForClick = true;
  e.delta = {};
  e.dragging = false;
  e.useDragThreshold = true;  // a widget may turn it off for this press (a slider)
  e.used = false;
  GameObject* target = hit.gameObject.get();
  GameObject* down = handlerObject<IPointerDownHandler>(target);
  if (down) send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  // Without a down handler the click handler takes the press.
  GameObject* pressed = down ? down : handlerObject<IPointerClickHandler>(target);
  float now = float(Time::unscaledTime());
  if (pressed && pressed == e.pointerPress.get() && now - e.clickTime < kDoubleClickSeconds)
    ++e.clickCount;
  else
    e.clickCount = 1;
  e.clickTime = now;
  e.pointerPress = pressed;
  e.rawPointerPress = target;
  e.pointerDrag = handlerObject<IDragHandler>(target);
  if (GameObject* drag = e.pointerDrag.get())
    send<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) {
      h.OnInitializePotentialDrag(e);
    });
}

void moveWhilePressed(PointerEventData& e) {
  GameObject* drag = e.pointerDrag.get();
  if (!drag) return;
  if (!e.dragging) {
    Vector2 d{e.position.x - e.pressPosition.x, e.position.y - e.pressPosition.y};
    float threshold = e.useDragThreshold ? g.dragThreshold : 0;
    if (d.x * d.x + d.y * d.y < threshold * threshold) return;
    send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    e.dragging = true;
    // A drag is no click; the pressed object, when another than the dragged one, is released now.
    e.eligibleForClick = false;
    if (e.pointerPress.get() != drag) {
      if (GameObject* pressed = e.pointerPress.get())
        send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      e.eligibleForClick = false;
      e.pointerPress = nullptr;
      e.rawPointerPress = nullptr;
    }
  }
  if (e.IsPointerMoving() && e.pointerDrag)
    send<IDragHandler>(e.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

void release(PointerEventData& e) {
  GameObject* under = e.pointerCurrentRaycast.gameObject.get();
  if (GameObject* pressed = e.pointerPress.get()) {
    send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    if (e.eligibleForClick && handlerObject<IPointerClickHandler>(under) == pressed)
      send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (e.dragging) {
    if (under) send<IDropHandler>(under, [&](IDropHandler& h) { h.OnDrop(e); });
    if (GameObject* drag = e.pointerDrag.get())
      send<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  }
  e.eligibleForClick = false;
  e.dragging = false;
  e.pointerDrag = nullptr;
  e.rawPointerPress = nullptr;
  // pointerPress stays, so a quick second press on it counts a double click.
}

void step(PointerEventData& e, Vector2 position, bool pressedNow, bool releasedNow, bool held) {
  e.delta = {position.x - e.position.x, position.y - e.position.y};
  e.position = position;
  std::vector<RaycastResult> hits = EventSystem::RaycastAll(position);
  e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* under = e.pointerCurrentRaycast.gameObject.get();
  // Enter comes before a press on the object, exit after a release.
  if (!releasedNow) moveEnter(e, under);
  if (pressedNow) {
    EventSystem::SetSelectedGameObject(handlerObject<ISelectHandler>(under));
    press(e, e.pointerCurrentRaycast);
  }
  if (held && !pressedNow) moveWhilePressed(e);
  if (releasedNow) {
    release(e);
    moveEnter(e, under);
  }
}
}  // namespace

void EventSystem::Process() {
  if (UISystem::canvases().empty()) return;
  const std::vector<Touch>& touches = Input::touches();
  if (!touches.empty()) {
    for (const Touch& t : touches) {
      auto [it, fresh] = g.pointers.try_emplace(t.fingerId);
      PointerEventData& e = it->second;
      e.pointerId = t.fingerId;
      if (fresh || t.phase == TouchPhase::Began) e.position = t.position;
      bool began = t.phase == TouchPhase::Began;
      bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      step(e, t.position, began, ended, !ended);
      if (ended) {
        moveEnter(e, nullptr);
        e.position = t.position;
      }
    }
    return;
  }
  if (!Input::mousePresent()) return;
  auto [it, fresh] = g.pointers.try_emplace(0);
  PointerEventData& e = it->second;
  Vector3 m = Input::mousePosition();
  Vector2 at{m.x, m.y};
  if (fresh) e.position = at;
  step(e, at, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), Input::GetMouseButton(0));
  Vector2 scroll = Input::mouseScrollDelta();
  if (scroll.x != 0 || scroll.y != 0) {
    e.scrollDelta = scroll;
    if (GameObject* under = e.pointerCurrentRaycast.gameObject.get())
      send<IScrollHandler>(under, [&](IScrollHandler& h) { h.OnScroll(e); });
    e.scrollDelta = {};
  }
}

float EventSystem::pixelDragThreshold() {
  return g.dragThreshold;
}

void EventSystem::setPixelDragThreshold(float pixels) {
  g.dragThreshold = std::max(0.0f, pixels);
}

const PointerEventData* EventSystem::pointer(int pointerId) {
  auto it = g.pointers.find(pointerId);
  return it == g.pointers.end() ? nullptr : &it->second;
}

GameObject* EventSystem::currentSelectedGameObject() {
  return g.selected.get();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  // A handler that selects again while told of a change would recurse: the first change stands.
  if (g.selected.get() == go || g.selecting) return;
  g.selecting = true;
  Ref<GameObject> old = g.selected;
  g.selected = go;
  if (GameObject* o = old.get())
    sendToObject<IDeselectHandler>(o, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (go && g.selected.get() == go)
    sendToObject<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
  g.selecting = false;
}

}  // namespace korva
