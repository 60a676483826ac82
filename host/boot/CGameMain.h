#pragma once
// The game's entry component on "GameMain": loads the catalogue, then starts the scripts.
#include <memory>

#include "engine/core/Component.h"

namespace korva::host {

class CGameMain : public Behaviour {
  KORVA_OBJECT(CGameMain, Behaviour)
 public:
  // Loads the catalogue; when it is done, requires "Update/LuaGame" and calls "LuaGame.Start".
  void Start() override;
  // Calls "LuaGame.Destroy". A boot that failed calls it only when the scripts defined it; a boot still
  // loading its catalogue has no scripts to tell, and makes no script state for it.
  void OnDestroy() override;

 private:
  enum class Boot { Loading, Started, Failed };
  // Shared with the catalogue's completion action, which may outlive the component.
  std::shared_ptr<Boot> m_boot = std::make_shared<Boot>(Boot::Loading);
};

}  // namespace korva::host
