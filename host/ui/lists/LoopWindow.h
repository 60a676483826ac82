#pragma once
// The scroll step of the list views without walking every item. Positions along the list axis follow
// item order, so the items in view form one run of indices, found by binary search; only the items
// bound before the step and the items in view after it can change, so a step visits just those two runs,
// in item order. It releases and binds the same cells and runs the same callbacks in the same order as a
// walk over every item would, which a check (on in tests) confirms on every step.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::host {

// The visibility test of the list views: an item is out of view when its cell lies wholly before the
// view's start or wholly past its end along the list axis. Read once per walk and again after anything
// that may have run a script.
struct ViewBounds {
  bool vertical = true;
  float offset = 0;  // the content's anchored position on the list axis
  float viewWidth = 0, viewHeight = 0;
  float cellWidth = 0, cellHeight = 0;

  // Vertical: the cell lies wholly above the view; horizontal: wholly left of it.
  bool before(float p) const {
    float t = offset + p;
    return vertical ? t > cellHeight : t < -cellWidth;
  }
  // Vertical: wholly below the view; horizontal: wholly right of it.
  bool after(float p) const {
    float t = offset + p;
    return vertical ? t < -viewHeight : t > viewWidth;
  }
  bool isOut(float p) const { return before(p) || after(p); }
  bool operator==(const ViewBounds&) const = default;
};

// A run of item indices [begin, end).
struct IndexRange {
  int begin = 0, end = 0;
  bool empty() const { return begin >= end; }
  bool operator==(const IndexRange&) const = default;
};

// Whether positions follow item order along the list axis (vertical lists run downwards, horizontal ones
// to the right), which the window search needs; NaN positions do not.
template <class PosAt>
bool positionsInOrder(int n, bool vertical, PosAt pos) {
  for (int i = 1; i < n; ++i) {
    float a = pos(i - 1), b = pos(i);
    if (vertical ? !(b <= a) : !(b >= a)) return false;
  }
  return true;
}

// The first index in [lo, hi) where a predicate that is false and then true holds (hi when none),
// searched outward from `from`: a step that scrolled a little looks only near where the last one was.
template <class Pred>
int firstWhere(int lo, int hi, int from, Pred pred) {
  if (lo >= hi) return lo;
  from = std::clamp(from, lo, hi - 1);
  int a, b;  // the answer lies in (a, b]: pred(a) false or a = lo - 1, pred(b) true or b = hi
  if (pred(from)) {
    b = from;
    int step = 1;
    a = from - 1;
    while (a >= lo && pred(a)) {
      b = a;
      step *= 2;
      a = from - step;
    }
    a = std::max(a, lo - 1);
  } else {
    a = from;
    int step = 1;
    b = from + 1;
    while (b < hi && !pred(b)) {
      a = b;
      step *= 2;
      b = from + step;
    }
    b = std::min(b, hi);
  }
  while (b - a > 1) {
    int mid = a + (b - a) / 2;
    if (pred(mid))
      b = mid;
    else
      a = mid;
  }
  return b;
}

// The run of indices in view, for positions in order: items before it lie before the view, items after
// it past the view's end. `near` is where the run was last (the search starts there).
template <class PosAt>
IndexRange visibleWindow(int n, const ViewBounds& b, PosAt pos, IndexRange near = {}) {
  int begin = firstWhere(0, n, near.begin, [&](int i) { return !b.before(pos(i)); });
  int end = firstWhere(begin, n, std::max(near.end, begin), [&](int i) { return b.after(pos(i)); });
  return {begin, end};
}

// The smallest run holding both (for a set of bound items that grew).
inline IndexRange hull(IndexRange a, IndexRange b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

// Whether a step compares its fast walk with the walk over every item (on in debug builds and tests;
// KORVA_LIST_CHECK=0 or 1 overrides), and how many steps it found to differ since the start.
bool fullWalkCheck();
void setFullWalkCheck(bool on);
std::uint64_t fullWalkMismatches();
// Logs a difference the check found (the view's name and the first differing step).
void reportFullWalkMismatch(const std::string& view, const std::string& detail);

// What a walk does to one item; 0 is nothing, other values are the view's own.
using CellStep = std::uint8_t;

// Runs one walk over the items of `entries`, which gives:
//   int count() const;                 items of the walk
//   float axisPos(int i) const;        position along the list axis
//   ViewBounds bounds() const;         the visibility test's values now
//   std::uint64_t generation() const;  changes when a new layout replaces the items (stops the walk)
//   bool hasCell(int i) const;
//   CellStep decide(int i, const ViewBounds&) const;
//   void apply(int i, CellStep);       may run scripts
//   std::string name() const;          for the check's report
// `bound` holds every item that has a cell before the walk (it may hold more) and the items that have one
// after it. A fast walk needs positions in order (`ordered`); it visits, in item order, the items of
// `bound` and of the window in view. When a script moved the content or resized the view during the walk,
// the rest of it goes over every item, as the full walk reads the test's values afresh for each item.
template <class Entries>
void walkCells(Entries& entries, IndexRange& bound, bool ordered) {
  const int n = entries.count();
  const std::uint64_t generation = entries.generation();
  ViewBounds b = entries.bounds();
  auto posAt = [&](int i) { return entries.axisPos(i); };
  bool changed = false;
  // Visits one item; false when a new layout replaced the items.
  auto visit = [&](int i) {
    CellStep step = entries.decide(i, b);
    if (!step) return true;
    entries.apply(i, step);
    if (entries.generation() != generation) return false;
    ViewBounds now = entries.bounds();
    if (!(now == b)) {
      b = now;
      changed = true;
    }
    return true;
  };
  auto full = [&](int from) {
    for (int i = from; i < n; ++i)
      if (!visit(i)) return false;
    return true;
  };
  auto rebound = [&] {  // the items holding cells, after a walk that was not a plain fast step
    IndexRange r{n, 0};
    for (int i = 0; i < n; ++i)
      if (entries.hasCell(i)) r = {std::min(r.begin, i), i + 1};
    bound = r.empty() ? IndexRange{} : r;
  };
  bound.begin = std::clamp(bound.begin, 0, n);
  bound.end = std::clamp(bound.end, bound.begin, n);
  if (!ordered) {
    if (full(0)) rebound();
    return;
  }
  IndexRange window = visibleWindow(n, b, posAt, bound);
  // The two runs in item order: one run when they meet, else the lower one first.
  IndexRange runs[2] = {bound, window};
  int count = 2;
  if (runs[0].empty() || runs[1].empty() || !(runs[0].end < runs[1].begin || runs[1].end < runs[0].begin)) {
    runs[0] = hull(runs[0], runs[1]);
    count = 1;
  } else if (runs[1].begin < runs[0].begin) {
    std::swap(runs[0], runs[1]);
  }
  if (fullWalkCheck()) {
    std::vector<std::pair<int, CellStep>> fast, all;
    for (int r = 0; r < count; ++r)
      for (int i = runs[r].begin; i < runs[r].end; ++i)
        if (CellStep s = entries.decide(i, b)) fast.push_back({i, s});
    for (int i = 0; i < n; ++i)
      if (CellStep s = entries.decide(i, b)) all.push_back({i, s});
    if (fast != all) {
      size_t k = 0;
      while (k < fast.size() && k < all.size() && fast[k] == all[k]) ++k;
      auto text = [](const std::vector<std::pair<int, CellStep>>& v, size_t k) {
        return k < v.size()
                   ? "step " + std::to_string(int(v[k].second)) + " at item " + std::to_string(v[k].first)
                   : std::string("nothing");
      };
      reportFullWalkMismatch(entries.name(), "the fast step does " + text(fast, k) +
                                                 " where the full walk does " + text(all, k) + " (step " +
                                                 std::to_string(k) + ")");
      if (full(0)) rebound();
      return;
    }
  }
  for (int r = 0; r < count; ++r)
    for (int i = runs[r].begin; i < runs[r].end; ++i) {
      if (!visit(i)) return;
      if (changed) {
        if (full(i + 1)) rebound();
        return;
      }
    }
  bound = window;
}

}  // namespace korva::host
