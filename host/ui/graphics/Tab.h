#pragma once
// Tabbed pages on the toolkit's toggle and toggle group. A Tab shows its page while it is on and can
// swap its on and off pictures by activating objects instead of showing and hiding its check graphic;
// inside a TabGroup, a click on a tab hides the page shown before, and the group records the tab clicked
// last and the page it shows.
#include "engine/ui/Selectable.h"

namespace korva::host {

class TabGroup;

class Tab : public Toggle {
  KORVA_OBJECT(Tab, Toggle)
 public:
  // The object shown while the tab is on.
  GameObject* TargetPage() const { return targetPage.get(); }
  void setTargetPage(GameObject* page) { targetPage = page; }
  // Whether the on and off pictures are swapped by activating objects: the check graphic's object while
  // on, the target graphic's object while off.
  bool IsChangeActive() const { return isChangeActive; }
  void setIsChangeActive(bool on) { isChangeActive = on; }

  // The toggle's click (which switches the state as its group allows), then RefreshActive.
  void OnPointerClick(PointerEventData& e) override;
  // Shows the page for the state, updates the group's records and swaps the pictures when asked. Throws
  // when the tab's group is not a TabGroup.
  void RefreshActive();
  // Shows the page and the pictures for the state, and follows every later change of the state.
  void Start() override;

  // Registers the component types Tab and TabGroup and their serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.property("TargetPage", getter<&Tab::TargetPage>, setter<&Tab::setTargetPage>).prefab("targetPage");
    d.property("IsChangeActive", getter<&Tab::IsChangeActive>, setter<&Tab::setIsChangeActive>)
        .prefab("isChangeActive");
  }

 private:
  // The page and the pictures for the state.
  void follow(bool on);
  // Throws when isChangeActive is on and a picture is missing or would hide the tab itself.
  void swapPictures(bool on);

  Ref<GameObject> targetPage;
  bool isChangeActive = false;
  int m_listener = 0;
};

// A toggle group that records the tab refreshed last and the page it shows.
class TabGroup : public ToggleGroup {
  KORVA_OBJECT(TabGroup, ToggleGroup)
 public:
  GameObject* CurrentActivityPage() const { return m_currentActivityPage.get(); }
  void setCurrentActivityPage(GameObject* page) { m_currentActivityPage = page; }
  Tab* CurrentSelectTab() const { return m_currentSelectTab.get(); }
  void setCurrentSelectTab(Tab* tab) { m_currentSelectTab = tab; }

  // Records of the running screen, for scripts (prefab files do not store them).
  template <class D>
  static void describe(D& d) {
    using G = TabGroup;
    d.property("CurrentActivityPage", getter<&G::CurrentActivityPage>, setter<&G::setCurrentActivityPage>);
    d.property("CurrentSelectTab", getter<&G::CurrentSelectTab>, setter<&G::setCurrentSelectTab>);
  }

 private:
  Ref<GameObject> m_currentActivityPage;
  Ref<Tab> m_currentSelectTab;
};

}  // namespace korva::host
