// Sequence for scripts: tweens, intervals and callbacks placed one after another or at set times
// (chained calls: seq:Append(a):Join(b)).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/tween/Tweens.h"

namespace korva::binding {

void wrap_Sequence(State& s) {
  beginClass<Sequence, Tween>(s, "Sequence")
      .chain<&Sequence::Append>("Append")
      .chain<&Sequence::Join>("Join")
      .chain<&Sequence::Insert>("Insert")
      .chain<&Sequence::AppendInterval>("AppendInterval")
      .chain<&Sequence::AppendCallback>("AppendCallback")
      .chain<&Sequence::InsertCallback>("InsertCallback");
}

}  // namespace korva::binding
