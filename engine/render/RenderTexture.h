#pragma once
// A texture that cameras draw into; drawn like any texture (its pixels live on the GPU only, so read
// them with ReadPixels while it is the active target).
#include <vector>

#include "engine/assets/Texture2D.h"

namespace korva {

class RenderTexture : public Texture2D {
  KORVA_OBJECT(RenderTexture, Texture2D)
 public:
  // A render texture of the size (clamped to 1..kMaxTextureSize); depth is the depth buffer's bits.
  RenderTexture(int width, int height, int depth = 24);
  // Makes a render texture (owned by the engine).
  static RenderTexture* Create(int width, int height, int depth = 24);
  // A render texture of the size from the pool of temporary ones (made when none is free).
  static RenderTexture* GetTemporary(int width, int height, int depth = 24);
  // Gives a temporary render texture back to the pool.
  static void ReleaseTemporary(RenderTexture* texture);

  // Bits of the depth buffer (0, 16 or 24; a stencil comes with 24).
  int depth() const { return m_depth; }
  // Frees the GPU copy; the next draw makes it again, cleared.
  void Release() { gpu.reset(); }

  template <class D>
  static void describe(D& d) {
    d.property("depth", getter<&RenderTexture::depth>);
  }
  // The render texture being drawn into by the active camera, nullptr for the screen.
  static RenderTexture* active();
  static void setActive(RenderTexture* texture);

 private:
  int m_depth;
};

}  // namespace korva
