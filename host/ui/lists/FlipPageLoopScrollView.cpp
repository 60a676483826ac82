#include "host/ui/lists/FlipPageLoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
// A glide closer than this to its target, in pixels of content, ends there.
constexpr float kArrivedPixels = 0.5f;
}  // namespace

void FlipPageLoopScrollView::ShowList(int num) {
  UILoopScrollView::ShowList(num);
  ListPageValueInit();
}

void FlipPageLoopScrollView::ListPageValueInit() {
  const int n = std::max(0, m_MaxCount);
  m_NavigationList.clear();
  const int N = m_AllPageCount = n - m_OnePageCount;
  m_ListPageValue.assign(1, 0.f);
  if (n != 0 && N >= 1)
    for (int p = 1; p <= N; ++p) m_ListPageValue.push_back(float(p) / float(N));
  // Pages run from the list's start: a vertical list starts at the top, normalised 1.
  if (m_Direction == Scroll_Direction::Vertical)
    for (float& v : m_ListPageValue) v = 1 - v;
  const int pages = pageCount();
  // A layout of another count starts from the start (the base put the list there); the same count keeps
  // its page, within the pages there are now.
  if (n != m_pagedCount) m_NowIndex = 0;
  m_pagedCount = n;
  m_NowIndex = std::clamp(m_NowIndex, 0, pages - 1);
  m_LastIndex = std::min(m_LastIndex, pages - 1);
  m_TargetPos = m_ListPageValue[size_t(m_NowIndex)];
  m_pagesSet = true;

  Transform* parent = m_ObjNavigation.get();
  if (!parent) {
    parent = gameObject()->transform()->Find("m_ObjNavigation");
    if (parent) m_ObjNavigation = parent;
  }
  const int icons = m_IsOpenNavIcon && pages >= 2 ? pages : 0;
  if (icons > 0) {
    if (!parent)
      throw std::runtime_error(msg::format(
          msg::kListSetUp, {gameObject()->name(), "its navigation icons have no parent (m_ObjNavigation)"}));
    const int h = -icons / 2;
    for (int i = 0; i < icons; ++i) {
      std::string name = "icon" + std::to_string(i);
      Transform* t = nullptr;
      for (Transform* child : parent->children())
        if (child->gameObject()->name() == name) {
          t = child;
          break;
        }
      GameObject* icon = t ? t->gameObject() : GameObject::Create(name, GameObject::TransformKind::Rect);
      if (icon->transform()->parent() != parent) icon->transform()->SetParent(parent, false);
      icon->SetActive(true);
      auto* image = icon->GetComponent<Image>();
      if (!image) image = icon->AddComponent<Image>();
      image->setSprite(i == m_NowIndex ? m_SelectIcon.get() : m_NormalIcon.get());
      if (auto* rect = objectCast<RectTransform>(icon->transform()))
        rect->setSizeDelta({m_IconSize, m_IconSize});
      icon->transform()->setLocalScale({1, 1, 1});
      icon->transform()->setLocalPosition({m_IconSpacing * float(h) + m_IconSpacing * float(i), 0, 0});
      m_NavigationList.emplace_back(image);
    }
  }
  // Icons of a longer page list before would show pages that are gone.
  if (parent)
    for (Transform* child : parent->children()) {
      const std::string& name = child->gameObject()->name();
      int i = 0;
      if (name.rfind("icon", 0) == 0 && parseDecimal(std::string_view(name).substr(4), i) && i >= icons)
        child->gameObject()->SetActive(false);
    }
  Func(m_FuncOnClickCallBack, m_NowIndex);
}

void FlipPageLoopScrollView::showPage() {
  for (size_t i = 0; i < m_NavigationList.size(); ++i)
    if (Image* image = m_NavigationList[i].get())
      image->setSprite(int(i) == m_NowIndex ? m_SelectIcon.get() : m_NormalIcon.get());
}

void FlipPageLoopScrollView::SetToPageIndex(int index) {
  if (index < 1 || index > pageCount())
    throw std::out_of_range(msg::format(msg::kListIndex, {std::to_string(index), std::to_string(pageCount()),
                                                          "FlipPageLoopScrollView.SetToPageIndex"}));
  m_IsDrag = false;
  m_NowIndex = index - 1;
  // Before the first page set-up the one page is the list's start.
  m_TargetPos = m_pagesSet ? m_ListPageValue[size_t(m_NowIndex)] : startPosition();
  showPage();
  Func(m_FuncOnClickCallBack, m_NowIndex);
}

void FlipPageLoopScrollView::OnBeginDrag(PointerEventData&) {
  m_IsDrag = true;
}

void FlipPageLoopScrollView::OnEndDrag(PointerEventData&) {
  m_IsDrag = false;
  // The page glide moves the list from here on, not what is left of the drag's speed.
  if (ScrollRect* scroll = m_ScrollRect.get()) scroll->StopMovement();
  const int pages = pageCount();
  if (pages == 1) return;
  const float a = progress(position());
  if (m_IsMaxRange) {
    int best = 0;
    for (int p = 1; p < pages; ++p)
      if (std::abs(progress(m_ListPageValue[size_t(p)]) - a) <
          std::abs(progress(m_ListPageValue[size_t(best)]) - a))
        best = p;
    m_NowIndex = best;
  } else {
    const float c = progress(m_ListPageValue[size_t(m_NowIndex)]);
    m_NowIndex = std::clamp(m_NowIndex + (a > c ? 1 : a < c ? -1 : 0), 0, pages - 1);
  }
  m_TargetPos = m_ListPageValue[size_t(m_NowIndex)];
  const bool changed = m_NowIndex != m_LastIndex;
  m_LastIndex = m_NowIndex;
  if (m_IsOpenNavIcon) showPage();
  if (changed) Func(m_FuncOnClickCallBack, m_NowIndex);
}

void FlipPageLoopScrollView::Func(const PageCallBack& callback, int index) {
  if (callback) callback(index + 1);
}

float FlipPageLoopScrollView::startPosition() const {
  return m_Direction == Scroll_Direction::Vertical ? 1.f : 0.f;
}

float FlipPageLoopScrollView::progress(float p) const {
  return m_Direction == Scroll_Direction::Vertical ? 1 - p : p;
}

float FlipPageLoopScrollView::position() const {
  ScrollRect* scroll = m_ScrollRect.get();
  if (!scroll) return 0;
  Vector2 p = scroll->normalizedPosition();
  return m_Direction == Scroll_Direction::Vertical ? p.y : p.x;
}

void FlipPageLoopScrollView::setPosition(float p) {
  ScrollRect* scroll = m_ScrollRect.get();
  if (m_Direction == Scroll_Direction::Vertical)
    scroll->setVerticalNormalizedPosition(p);
  else
    scroll->setHorizontalNormalizedPosition(p);
}

void FlipPageLoopScrollView::Update() {
  ScrollRect* scroll = m_ScrollRect.get();
  if (m_IsDrag || !scroll) return;
  // Before the first page set-up the glide heads for the list's start.
  const float target = m_pagesSet ? m_TargetPos : startPosition();
  const float p = position();
  const float t = std::clamp(float(Time::deltaTime()) * m_SlideSpeed, 0.f, 1.f);
  float next = p + (target - p) * t;
  // In pixels of content: a glide that has arrived stops moving the content by fractions of a pixel.
  RectTransform* content = m_ContentRectTrans.get();
  RectTransform* view = rectTrans.get();
  float hidden = 0;
  if (content && view)
    hidden = m_Direction == Scroll_Direction::Vertical ? content->rect().height - view->rect().height
                                                       : content->rect().width - view->rect().width;
  hidden = std::max(hidden, 0.f);
  if (std::abs(target - next) * hidden < kArrivedPixels) next = target;
  if (std::abs(next - p) * hidden < 1e-3f) return;
  setPosition(next);
}

void FlipPageLoopScrollView::registerType() {
  Reflect<FlipPageLoopScrollView>();
}

}  // namespace korva::host
