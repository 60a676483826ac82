#pragma once
// What the recycling list views share: the list axis, the per-item record, and the names the views give
// their cells (an item's index is read back from its cell's name).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace korva::host {

// The axis along which a list's items follow each other; the cross axis is the other one.
enum class Scroll_Direction : std::int32_t { Horizontal = 0, Vertical = 1 };

// One item of a list's layout: where its cell goes (relative to the content's top-left corner, y growing
// upwards, z always 0) and the cell bound to it while it is in view.
struct CellInfo {
  Vector3 pos;
  Ref<GameObject> obj;
};

// Reads a whole decimal number (surrounding spaces and a sign allowed, as scripts write them); false for
// anything else, or a number outside 32 bits.
bool parseDecimal(std::string_view text, int& value);
// The 0-based index a cell's name holds; throws std::invalid_argument naming the cell when it is no number.
int cellIndexOf(const GameObject& cell);

}  // namespace korva::host
