#pragma once
// Easing curves: map a tween's progress 0..1 to the share of the change applied.

namespace korva {

enum class Ease : unsigned char {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

// The eased share at progress t (0..1); 0 at 0 and 1 at 1 for every curve.
float evaluateEase(Ease ease, float t);

// Name of a curve ("OutQuad"), for messages and scripts.
const char* easeName(Ease ease);

}  // namespace korva
