#pragma once
// A group component for a subtree: an alpha multiplied into its graphics, and whether it takes input.
#include "engine/core/Component.h"
#include "engine/core/Describe.h"

namespace korva {

class GameObject;

// Settings for a subtree: an alpha multiplied into every graphic, and whether it takes input.
class CanvasGroup : public Behaviour {
  KORVA_OBJECT(CanvasGroup, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  float alpha() const { return m_Alpha; }
  void setAlpha(float a);
  // Whether selectables in the subtree react to input.
  bool interactable() const { return m_Interactable; }
  void setInteractable(bool v) { m_Interactable = v; }
  // Whether graphics in the subtree can be hit by pointer raycasts.
  bool blocksRaycasts() const { return m_BlocksRaycasts; }
  void setBlocksRaycasts(bool v) { m_BlocksRaycasts = v; }
  // Stops the settings of groups above from applying to this subtree.
  bool ignoreParentGroups() const { return m_IgnoreParentGroups; }
  void setIgnoreParentGroups(bool v);
  void OnEnable() override;
  void OnDisable() override;

  // The combined alpha / interactable / blocks-raycasts of the groups that apply to an object.
  static float GroupAlpha(const GameObject* go);
  static bool GroupInteractable(const GameObject* go);
  static bool GroupBlocksRaycasts(const GameObject* go);

  template <class D>
  static void describe(D& d) {
    using G = CanvasGroup;
    d.property("alpha", getter<&G::alpha>, setter<&G::setAlpha>).prefab("m_Alpha");
    d.property("interactable", getter<&G::interactable>, setter<&G::setInteractable>)
        .prefab("m_Interactable");
    d.property("blocksRaycasts", getter<&G::blocksRaycasts>, setter<&G::setBlocksRaycasts>)
        .prefab("m_BlocksRaycasts");
    d.property("ignoreParentGroups", getter<&G::ignoreParentGroups>, setter<&G::setIgnoreParentGroups>)
        .prefab("m_IgnoreParentGroups");
  }

 private:
  float m_Alpha = 1;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
};

}  // namespace korva
