#pragma once
// Layout of a rect's children: horizontal, vertical and grid groups (padding, spacing, child alignment,
// cell size, start corner and axis, a fixed column or row count) and the content size fitter. Layout
// runs once per frame before the UI's geometry, and only for groups marked dirty (a setter, enabling, the
// group's own rect changing, or its children changing in number); LayoutRebuilder::ForceRebuild runs it
// at once.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/core/RectTransform.h"

namespace korva {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const RectOffset&) const = default;

  template <class D>
  static void describe(D& d) {
    d.record("RectOffset");
    d.prefabField("m_Left", member<&RectOffset::left>);
    d.prefabField("m_Right", member<&RectOffset::right>);
    d.prefabField("m_Top", member<&RectOffset::top>);
    d.prefabField("m_Bottom", member<&RectOffset::bottom>);
  }
};

// Where the children sit in the space the group leaves them.
enum class ChildAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class LayoutGroup : public Behaviour {
  KORVA_OBJECT(LayoutGroup, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  const RectOffset& padding() const { return m_Padding; }
  void setPadding(RectOffset p) { m_Padding = p, SetDirty(); }
  ChildAlignment childAlignment() const { return m_ChildAlignment; }
  void setChildAlignment(ChildAlignment a) { m_ChildAlignment = a, SetDirty(); }
  // Marks the layout for the next pass.
  void SetDirty();
  bool dirty() const { return m_dirty; }
  // Places the children now; the size the children need (padding included) becomes the preferred size.
  void Rebuild();
  Vector2 preferredSize() const { return m_preferred; }
  // The active children with a rect, in order.
  std::vector<RectTransform*> rectChildren() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("ChildAlignment")
        .value("UpperLeft", ChildAlignment::UpperLeft)
        .value("UpperCenter", ChildAlignment::UpperCenter)
        .value("UpperRight", ChildAlignment::UpperRight)
        .value("MiddleLeft", ChildAlignment::MiddleLeft)
        .value("MiddleCenter", ChildAlignment::MiddleCenter)
        .value("MiddleRight", ChildAlignment::MiddleRight)
        .value("LowerLeft", ChildAlignment::LowerLeft)
        .value("LowerCenter", ChildAlignment::LowerCenter)
        .value("LowerRight", ChildAlignment::LowerRight);
    using G = LayoutGroup;
    d.prefabField("m_Padding", getter<&G::padding>, setter<&G::setPadding>);
    d.property("childAlignment", getter<&G::childAlignment>, setter<&G::setChildAlignment>)
        .prefab("m_ChildAlignment");
  }

 protected:
  LayoutGroup() = default;
  // Sets each child's position (and size) inside the group's rect; returns the size they need.
  virtual Vector2 arrange(const std::vector<RectTransform*>& children, Rect area) = 0;
  // Puts a child's rect of the size with its top-left corner at (x, y) from the group's top-left.
  void place(RectTransform* child, float x, float y, Vector2 size) const;
  // The alignment's share of the free space along an axis (0 start, 0.5 middle, 1 end).
  float alignment(int axis) const;

 private:
  friend class LayoutRebuilder;
  RectOffset m_Padding;
  ChildAlignment m_ChildAlignment = ChildAlignment::UpperLeft;
  Vector2 m_preferred;
  bool m_dirty = true;
  int m_listener = 0;
  int m_childCount = -1;
};

// Children in a row (horizontal) or a column (vertical), spaced, each keeping its size unless the group
// controls it.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  KORVA_OBJECT(HorizontalOrVerticalLayoutGroup, LayoutGroup)
 public:
  float spacing() const { return m_Spacing; }
  void setSpacing(float s) { m_Spacing = s, SetDirty(); }
  // Whether the group sets its children's width / height to fill its rect.
  bool childControlWidth() const { return m_ChildControlWidth; }
  void setChildControlWidth(bool v) { m_ChildControlWidth = v, SetDirty(); }
  bool childControlHeight() const { return m_ChildControlHeight; }
  void setChildControlHeight(bool v) { m_ChildControlHeight = v, SetDirty(); }

  template <class D>
  static void describe(D& d) {
    using G = HorizontalOrVerticalLayoutGroup;
    d.property("spacing", getter<&G::spacing>, setter<&G::setSpacing>).prefab("m_Spacing");
    d.property("childControlWidth", getter<&G::childControlWidth>, setter<&G::setChildControlWidth>)
        .prefab("m_ChildControlWidth");
    d.property("childControlHeight", getter<&G::childControlHeight>, setter<&G::setChildControlHeight>)
        .prefab("m_ChildControlHeight");
  }

 protected:
  HorizontalOrVerticalLayoutGroup() = default;
  Vector2 arrangeAlong(const std::vector<RectTransform*>& children, Rect area, int axis);

 private:
  float m_Spacing = 0;
  bool m_ChildControlWidth = false;
  bool m_ChildControlHeight = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  KORVA_OBJECT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 protected:
  Vector2 arrange(const std::vector<RectTransform*>& c, Rect area) override {
    return arrangeAlong(c, area, 0);
  }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  KORVA_OBJECT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 protected:
  Vector2 arrange(const std::vector<RectTransform*>& c, Rect area) override {
    return arrangeAlong(c, area, 1);
  }
};

// Children in cells of one size, filled row by row or column by column from a corner.
class GridLayoutGroup : public LayoutGroup {
  KORVA_OBJECT(GridLayoutGroup, LayoutGroup)
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize() const { return m_CellSize; }
  void setCellSize(Vector2 s) { m_CellSize = s, SetDirty(); }
  Vector2 spacing() const { return m_Spacing; }
  void setSpacing(Vector2 s) { m_Spacing = s, SetDirty(); }
  Corner startCorner() const { return m_StartCorner; }
  void setStartCorner(Corner c) { m_StartCorner = c, SetDirty(); }
  Axis startAxis() const { return m_StartAxis; }
  void setStartAxis(Axis a) { m_StartAxis = a, SetDirty(); }
  Constraint constraint() const { return m_Constraint; }
  void setConstraint(Constraint c) { m_Constraint = c, SetDirty(); }
  int constraintCount() const { return m_ConstraintCount; }
  void setConstraintCount(int n) { m_ConstraintCount = n < 1 ? 1 : n, SetDirty(); }

  template <class D>
  static void describe(D& d) {
    d.enumeration("GridLayoutGroup.Corner")
        .value("UpperLeft", Corner::UpperLeft)
        .value("UpperRight", Corner::UpperRight)
        .value("LowerLeft", Corner::LowerLeft)
        .value("LowerRight", Corner::LowerRight);
    d.enumeration("GridLayoutGroup.Axis")
        .value("Horizontal", Axis::Horizontal)
        .value("Vertical", Axis::Vertical);
    d.enumeration("GridLayoutGroup.Constraint")
        .value("Flexible", Constraint::Flexible)
        .value("FixedColumnCount", Constraint::FixedColumnCount)
        .value("FixedRowCount", Constraint::FixedRowCount);
    using G = GridLayoutGroup;
    d.property("cellSize", getter<&G::cellSize>, setter<&G::setCellSize>).prefab("m_CellSize");
    d.property("spacing", getter<&G::spacing>, setter<&G::setSpacing>).prefab("m_Spacing");
    d.property("startCorner", getter<&G::startCorner>, setter<&G::setStartCorner>).prefab("m_StartCorner");
    d.property("startAxis", getter<&G::startAxis>, setter<&G::setStartAxis>).prefab("m_StartAxis");
    d.property("constraint", getter<&G::constraint>, setter<&G::setConstraint>).prefab("m_Constraint");
    d.property("constraintCount", getter<&G::constraintCount>, setter<&G::setConstraintCount>)
        .prefab("m_ConstraintCount");
  }

 protected:
  Vector2 arrange(const std::vector<RectTransform*>& children, Rect area) override;

 private:
  Vector2 m_CellSize{100, 100};
  Vector2 m_Spacing;
  Corner m_StartCorner = Corner::UpperLeft;
  Axis m_StartAxis = Axis::Horizontal;
  Constraint m_Constraint = Constraint::Flexible;
  int m_ConstraintCount = 2;
};

// Sets its rect's size to what the layout group on the same object needs.
class ContentSizeFitter : public Behaviour {
  KORVA_OBJECT(ContentSizeFitter, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return m_HorizontalFit; }
  void setHorizontalFit(FitMode m);
  FitMode verticalFit() const { return m_VerticalFit; }
  void setVerticalFit(FitMode m);
  // Applies the fit now (the layout pass calls it after the group's rebuild).
  void Fit();

  template <class D>
  static void describe(D& d) {
    d.enumeration("ContentSizeFitter.FitMode")
        .value("Unconstrained", FitMode::Unconstrained)
        .value("MinSize", FitMode::MinSize)
        .value("PreferredSize", FitMode::PreferredSize);
    using F = ContentSizeFitter;
    d.property("horizontalFit", getter<&F::horizontalFit>, setter<&F::setHorizontalFit>)
        .prefab("m_HorizontalFit");
    d.property("verticalFit", getter<&F::verticalFit>, setter<&F::setVerticalFit>).prefab("m_VerticalFit");
  }

 private:
  FitMode m_HorizontalFit = FitMode::Unconstrained;
  FitMode m_VerticalFit = FitMode::Unconstrained;
};

class LayoutRebuilder {
 public:
  // Rebuilds every dirty layout group (and the fitters on their objects); the UI pass runs it first.
  static void RebuildDirty();
  // Rebuilds the layout of a rect (its group and fitter) now, dirty or not.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // How many groups the last pass rebuilt.
  static int lastRebuilt();
  static void add(LayoutGroup* g);
  static void remove(LayoutGroup* g);
};

}  // namespace korva
