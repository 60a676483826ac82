#pragma once
// The renderer's copy of an asset on the GPU (GL names); owned by the asset and freed with it.

namespace korva {

struct GpuResource {
  virtual ~GpuResource() = default;
};

}  // namespace korva
