#pragma once
// Shared pieces of the UI tests: an overlay canvas on a small screen, child objects with rects, and
// atlas sprites.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"

namespace korva::test {

// DejaVu Sans as a font asset (the file is read once); nullptr when the system lacks it.
inline Font* dejaVuSans() {
  static std::vector<uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }();
  return bytes.empty() ? nullptr : ObjectStore::create<Font>(bytes);
}

// A root overlay canvas on a screen of the size.
inline Canvas* makeCanvas(int width, int height, const std::string& name = "Canvas") {
  Screen::SetResolution(width, height);
  GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
  return go->AddComponent<Canvas>();
}

// A child with a rect of the size at the position (relative to the parent's centre) and a component T.
template <class T>
T* makeChild(Component* parent, Rect r, const std::string& name = "Child") {
  GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent->transform(), false);
  rt->setSizeDelta(r.size());
  rt->setAnchoredPosition(r.position());
  return go->AddComponent<T>();
}

// A texture filled with one colour.
inline Texture2D* makeTexture(int w, int h, Color32 c = {255, 255, 255, 255}) {
  auto* t = ObjectStore::create<Texture2D>(w, h);
  std::vector<Color32> px(size_t(w) * size_t(h), c);
  t->SetPixels32(px);
  t->Apply();
  return t;
}

// A texture painted pixel by pixel (x from the left, y from the bottom), drawn without filtering.
inline Texture2D* paintTexture(int w, int h, const std::function<Color32(int, int)>& f) {
  auto* t = ObjectStore::create<Texture2D>(w, h);
  std::vector<Color32> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = f(x, y);
  t->SetPixels32(px);
  t->filterMode = FilterMode::Point;
  t->Apply();
  return t;
}

}  // namespace korva::test
