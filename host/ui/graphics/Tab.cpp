#include "host/ui/graphics/Tab.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/scene/Reflection.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
// True when deactivating the graphic's object would hide the tab itself.
bool hidesTab(const Graphic& g, const Tab& tab) {
  return tab.transform()->IsChildOf(g.transform());
}
}  // namespace

void Tab::Start() {
  // Subscribed first: the page follows the state even when the pictures cannot be swapped.
  m_listener = onValueChanged().AddListener([self = Ref<Tab>(this)](bool on) {
    if (Tab* t = self.get()) t->follow(on);
  });
  follow(isOn());
}

void Tab::follow(bool on) {
  if (GameObject* page = targetPage.get()) page->SetActive(on);
  swapPictures(on);
}

void Tab::swapPictures(bool on) {
  if (!isChangeActive) return;
  // The target graphic as set: the selectable falls back to the tab's own graphic, whose object is the tab.
  Graphic* check = graphic();
  Graphic* back = storedTargetGraphic();
  if (!check || hidesTab(*check, *this))
    throw std::runtime_error(
        msg::format(msg::kTabChangeActive, {name(), "a check graphic on an object of its own"}));
  if (!back || hidesTab(*back, *this))
    throw std::runtime_error(msg::format(
        msg::kTabChangeActive, {name(),
                                "a target graphic on an object of its own (hiding the tab's own graphic "
                                "would hide the tab)"}));
  check->gameObject()->SetActive(on);
  back->gameObject()->SetActive(!on);
}

void Tab::OnPointerClick(PointerEventData& e) {
  Toggle::OnPointerClick(e);
  RefreshActive();
}

void Tab::RefreshActive() {
  const bool on = isOn();
  if (GameObject* page = targetPage.get()) page->SetActive(on);
  if (ToggleGroup* g = group()) {
    auto* tabs = objectCast<TabGroup>(g);
    if (!tabs) throw std::runtime_error(msg::format(msg::kTabGroupType, {name(), g->name()}));
    tabs->setCurrentSelectTab(this);
    GameObject* shown = tabs->CurrentActivityPage();
    if (shown && shown != targetPage.get() && on) shown->SetActive(false);
    tabs->setCurrentActivityPage(targetPage.get());
  }
  swapPictures(on);
}

void Tab::registerType() {
  Reflect<Tab>();
  Reflect<TabGroup>();
}

}  // namespace korva::host
