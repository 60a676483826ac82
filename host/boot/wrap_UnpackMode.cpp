// UnpackMode for scripts: its named values and IntToEnum.
#include "host/boot/wrap_UnpackMode.h"

#include "binding/Class.h"
#include "host/boot/UnpackMode.h"

namespace korva::host {

void wrap_UnpackMode(binding::State& s) {
  auto e = binding::beginEnum<UnpackMode>(s, "UnpackMode");
  for (const UnpackModeValue& v : unpackModeValues()) e.value(v.name, v.value);
}

}  // namespace korva::host
