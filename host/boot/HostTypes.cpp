#include "host/boot/HostTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CGameMain.h"
#include "host/boot/ProjectSetting.h"

namespace korva::host {

void registerHostTypes() {
  ComponentRegistry::add<CAssetManager>();
  ComponentRegistry::add<CGameMain>();
  ProjectSetting::registerType();
}

}  // namespace korva::host
