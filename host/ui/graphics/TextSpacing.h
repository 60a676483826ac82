#pragma once
// Letter spacing for a text: a mesh effect that moves each character's quad sideways, line by line,
// according to the text's horizontal alignment.
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace korva::host {

// Lines are the lines the text was laid out in (wrapped lines too), and a character's step counts the
// characters before it on its line that move the pen: markup and the second half of a character beyond
// U+FFFF take no step of their own. Left-aligned lines keep their first character, right-aligned ones
// their last visible one, centred ones their middle. The effect finds a character's vertices through the
// stream's triangles, so it works after effects that rewrite the stream (six vertices a quad) and on each
// copy of effects that repeat it (shadows and outlines) alike.
class TextSpacing : public BaseMeshEffect {
  KORVA_OBJECT(TextSpacing, BaseMeshEffect)
 public:
  enum class HorizontalAligmentType { Left = 0, Center = 1, Right = 2 };

  // One line's characters as entries of the stream's triangle list: six per character.
  class Line {
   public:
    Line(int startVertexIndex, int length)
        : m_startVertexIndex(startVertexIndex),
          m_vertexCount(6 * length),
          m_endVertexIndex(startVertexIndex + 6 * length - 1) {}
    int StartVertexIndex() const { return m_startVertexIndex; }
    int EndVertexIndex() const { return m_endVertexIndex; }
    int VertexCount() const { return m_vertexCount; }

   private:
    int m_startVertexIndex, m_vertexCount, m_endVertexIndex;
  };

  // Extra horizontal distance per character, in local units (1.0). The setter only stores.
  float Spacing() const { return spacing; }
  void setSpacing(float v) { spacing = v; }

  // Moves the characters; without a Text on the object it logs "Missing Text component".
  void ModifyMesh(VertexHelper& vh) override;

  // The alignment type of a text anchor.
  static HorizontalAligmentType alignmentOf(TextAnchor anchor);

  // Registers the component type (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.enumeration("TextSpacing.HorizontalAligmentType")
        .value("Left", HorizontalAligmentType::Left)
        .value("Center", HorizontalAligmentType::Center)
        .value("Right", HorizontalAligmentType::Right);
    d.property("Spacing", getter<&TextSpacing::Spacing>, setter<&TextSpacing::setSpacing>).prefab("spacing");
  }

 private:
  float spacing = 1.0f;
  std::vector<float> m_unitShift;    // per UTF-16 unit of the laid-out text
  std::vector<float> m_vertexShift;  // per vertex of the stream
};

}  // namespace korva::host
