#pragma once
// A list that snaps to pages: when a drag ends it picks a page, and every frame it glides the scroll
// container's normalised position toward that page. A row of navigation icons shows the current page.
// Pages are counted from the list's start: the left end of a horizontal list, the top of a vertical one.
#include <functional>
#include <vector>

#include "engine/assets/Sprite.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva {
class Image;
}

namespace korva::host {

class FlipPageLoopScrollView : public UILoopScrollView {
  KORVA_OBJECT(FlipPageLoopScrollView, UILoopScrollView)
 public:
  // The 1-based number of the current page.
  using PageCallBack = std::function<void(int)>;

  // Items that fill the view; page positions step one item at a time beyond them.
  int m_OnePageCount = 1;
  // Smoothing rate per second.
  float m_SlideSpeed = 5;
  // Drag-end rule: the nearest page (true) or one page step (false).
  bool m_IsMaxRange = false;
  // Builds and updates the navigation icons.
  bool m_IsOpenNavIcon = false;
  // Edge length of each icon.
  float m_IconSize = 20;
  // Distance between neighbouring icon centres.
  float m_IconSpacing = 5;
  // The current page's icon picture, and the others'.
  Ref<Sprite> m_SelectIcon;
  Ref<Sprite> m_NormalIcon;
  // Parent of the icons; when none, the view's direct child named "m_ObjNavigation".
  Ref<Transform> m_ObjNavigation;

  using UILoopScrollView::ShowList;
  // The layout of the base, then the page set-up.
  void ShowList(int num) override;
  // Makes the page with this 1-based number current; the list glides there.
  void SetToPageIndex(int index) override;
  // A drag begins: the container moves the list until it ends.
  void OnBeginDrag(PointerEventData& e) override;
  // A drag ends: picks the page to glide to.
  void OnEndDrag(PointerEventData& e) override;
  // The page set-up: page positions and icons for the last layout's count.
  void ListPageValueInit();
  // Calls callback (when given) with index + 1.
  static void Func(const PageCallBack& callback, int index);
  // The page callback, called with the current page after the page set-up, SetToPageIndex and a drag
  // end that picked another page.
  void SetPageCallBack(PageCallBack callBack) { m_FuncOnClickCallBack = std::move(callBack); }

  int pageCount() const { return int(m_ListPageValue.size()); }
  int nowIndex() const { return m_NowIndex; }
  float targetPos() const { return m_TargetPos; }
  const std::vector<float>& pageValues() const { return m_ListPageValue; }
  const std::vector<Ref<Image>>& navigationIcons() const { return m_NavigationList; }

  // The smoothing: between drags the list glides toward the current page.
  void Update() override;

  // Registers the component type and its prefab fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using V = FlipPageLoopScrollView;
    d.property("m_OnePageCount", member<&V::m_OnePageCount>).prefab("m_OnePageCount");
    d.property("m_SlideSpeed", member<&V::m_SlideSpeed>).prefab("m_SlideSpeed");
    d.property("m_IsMaxRange", member<&V::m_IsMaxRange>).prefab("m_IsMaxRange");
    d.property("m_IsOpenNavIcon", member<&V::m_IsOpenNavIcon>).prefab("m_IsOpenNavIcon");
    d.property("m_IconSize", member<&V::m_IconSize>).prefab("m_IconSize");
    d.property("m_IconSpacing", member<&V::m_IconSpacing>).prefab("m_IconSpacing");
    d.property("m_SelectIcon", member<&V::m_SelectIcon>).prefab("m_SelectIcon");
    d.property("m_NormalIcon", member<&V::m_NormalIcon>).prefab("m_NormalIcon");
    d.property("m_ObjNavigation", member<&V::m_ObjNavigation>).prefab("m_ObjNavigation");
  }

 protected:
  int m_AllPageCount = 0;
  int m_NowIndex = 0;
  int m_LastIndex = -1;
  bool m_IsDrag = false;
  float m_TargetPos = 0;
  std::vector<float> m_ListPageValue{0.f};
  std::vector<Ref<Image>> m_NavigationList;
  PageCallBack m_FuncOnClickCallBack;

 private:
  // The normalised position on the list axis now, and setting it.
  float position() const;
  void setPosition(float p);
  // The normalised position of the list's start.
  float startPosition() const;
  // How far along the list a normalised position lies: 0 at the start, 1 at the end.
  float progress(float p) const;
  // Every icon of the list shows the current page.
  void showPage();

  bool m_pagesSet = false;
  int m_pagedCount = -1;
};

}  // namespace korva::host
