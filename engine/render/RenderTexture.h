#pragma once
// A texture that cameras draw into; drawn like any texture (its pixels live on the GPU only, so read
// them with ReadPixels while it is the active target).
#include <vector>

#include "engine/assets/Texture2D.h"

namespace korva {

// How a render texture keeps its colour: 8-bit RGBA (ARGB32, also what Default means), half floats,
// 5-6-5 RGB, 4-bit RGBA, or one 8-bit red channel.
enum class RenderTextureFormat { ARGB32 = 0, ARGBHalf = 2, RGB565 = 4, ARGB4444 = 5, Default = 7, R8 = 16 };

class RenderTexture : public Texture2D {
  KORVA_OBJECT(RenderTexture, Texture2D)
 public:
  // A render texture of the size (clamped to 1..kMaxTextureSize); depth is the depth buffer's bits.
  RenderTexture(int width, int height, int depth = 24,
                RenderTextureFormat format = RenderTextureFormat::Default);
  // Makes a render texture (owned by the engine).
  static RenderTexture* Create(int width, int height, int depth = 24,
                               RenderTextureFormat format = RenderTextureFormat::Default);
  // A render texture from the pool of temporary ones with exactly these settings (made when none is free);
  // sizes are clamped to 1..kMaxTextureSize as for any texture.
  static RenderTexture* GetTemporary(int width, int height, int depth = 24,
                                     RenderTextureFormat format = RenderTextureFormat::Default,
                                     int antiAliasing = 1);
  // Gives a temporary render texture back to the pool.
  static void ReleaseTemporary(RenderTexture* texture);

  // Bits of the depth buffer (0, 16 or 24; a stencil comes with 24).
  int depth() const { return m_depth; }
  // The colour format.
  RenderTextureFormat renderFormat() const { return m_format; }
  // Samples per pixel: 1 (none), 2, 4 or 8; drawing is multisampled and resolved into the texture after
  // each camera. More samples than the GL offers draw with as many as it offers.
  int antiAliasing() const { return m_antiAliasing; }
  // False (logged, nothing changes) for a count other than 1, 2, 4 or 8.
  bool setAntiAliasing(int samples);
  // Whether the texture gets mipmaps, and whether they are made again after each camera draws into it.
  bool useMipMap() const { return m_useMipMap; }
  void setUseMipMap(bool v);
  bool autoGenerateMips() const { return m_autoGenerateMips; }
  void setAutoGenerateMips(bool v) { m_autoGenerateMips = v; }
  // Marks the texture as made; the GPU objects themselves are made on its first use, with the settings
  // of that moment (changing a setting later makes them again).
  bool Create();
  bool IsCreated() const { return m_created; }
  // Frees the GPU copy; the next draw makes it again, cleared.
  void Release() { gpu.reset(); }

  template <class D>
  static void describe(D& d) {
    using F = RenderTextureFormat;
    d.enumeration("RenderTextureFormat")
        .value("ARGB32", F::ARGB32)
        .value("ARGBHalf", F::ARGBHalf)
        .value("RGB565", F::RGB565)
        .value("ARGB4444", F::ARGB4444)
        .value("Default", F::Default)
        .value("R8", F::R8);
    using R = RenderTexture;
    d.property("depth", getter<&R::depth>);
    d.property("format", getter<&R::renderFormat>);
    d.property("antiAliasing", getter<&R::antiAliasing>, setter<&R::setAntiAliasing>);
    d.property("useMipMap", getter<&R::useMipMap>, setter<&R::setUseMipMap>);
    d.property("autoGenerateMips", getter<&R::autoGenerateMips>, setter<&R::setAutoGenerateMips>);
  }
  // The render texture being drawn into by the active camera, nullptr for the screen.
  static RenderTexture* active();
  static void setActive(RenderTexture* texture);

 private:
  int m_depth;
  RenderTextureFormat m_format;
  int m_antiAliasing = 1;
  bool m_useMipMap = false;
  bool m_autoGenerateMips = true;
  bool m_created = false;
};

}  // namespace korva
