// The tweening package's callback kinds for scripts: completion callbacks, and the getters and setters
// that TweenControl.To reads and writes its value through.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Math.h"

namespace korva::binding {

// Registers each C++ function signature the tweening calls take under a script name. Apart from
// the two completion callbacks, the kinds come in pairs: a getter T() and a setter void(T) over
// the same value type, from float to Color. A new value type needs both halves, since a tween
// reads its value through one and writes it through the other.
void wrap_TweenCallbacks(State& s) {
  callbackKind<void()>(s, "TweenCallback");
  // Has the same signature as IntSetter below, so one C++ type is registered under two script
  // names.
  callbackKind<void(int)>(s, "TweenCallbackInt");
  callbackKind<float()>(s, "FloatGetter");
  callbackKind<void(float)>(s, "FloatSetter");
  callbackKind<double()>(s, "DoubleGetter");
  callbackKind<void(double)>(s, "DoubleSetter");
  callbackKind<int()>(s, "IntGetter");
  callbackKind<void(int)>(s, "IntSetter");
  callbackKind<Vector2()>(s, "Vector2Getter");
  callbackKind<void(Vector2)>(s, "Vector2Setter");
  callbackKind<Vector3()>(s, "Vector3Getter");
  callbackKind<void(Vector3)>(s, "Vector3Setter");
  callbackKind<Vector4()>(s, "Vector4Getter");
  callbackKind<void(Vector4)>(s, "Vector4Setter");
  callbackKind<Quaternion()>(s, "QuaternionGetter");
  callbackKind<void(Quaternion)>(s, "QuaternionSetter");
  callbackKind<unsigned()>(s, "UIntGetter");
  callbackKind<void(unsigned)>(s, "UIntSetter");
  callbackKind<int64_t()>(s, "Int64Getter");
  callbackKind<void(int64_t)>(s, "Int64Setter");
  callbackKind<std::string()>(s, "StringGetter");
  callbackKind<void(std::string)>(s, "StringSetter");
  callbackKind<Rect()>(s, "RectGetter");
  callbackKind<void(Rect)>(s, "RectSetter");
  callbackKind<Color()>(s, "ColorGetter");
  callbackKind<void(Color)>(s, "ColorSetter");
}

}  // namespace korva::binding
