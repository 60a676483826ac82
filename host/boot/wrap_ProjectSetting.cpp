// ProjectSetting for scripts, with its singleton base MonoSingleton_ProjectSetting (registered first, as a
// base must be); scripts reach the settings as ProjectSetting.instance.
#include "host/boot/wrap_ProjectSetting.h"

#include "binding/Class.h"
#include "host/boot/ProjectSetting.h"

namespace korva::host {

void wrap_ProjectSetting(binding::State& s) {
  using Base = MonoSingleton<ProjectSetting>;
  using P = ProjectSetting;
  P::registerType();
  binding::beginClass<Base, Behaviour>(s, "MonoSingleton_ProjectSetting")
      .method<&Base::Create>("Create")
      .method<&Base::Init>("Init")
      .staticProperty("instance", [] { return P::instance(); });
  binding::beginClass<P, Base>(s, "ProjectSetting");  // its fields: ProjectSetting::describe
}

}  // namespace korva::host
