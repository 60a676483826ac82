#pragma once
// The game's entry component on "GameMain": loads the catalogue, then starts the scripts.
#include "engine/core/Component.h"

namespace korva::host {

class CGameMain : public Behaviour {
  KORVA_OBJECT(CGameMain, Behaviour)
 public:
  // Loads the catalogue; when it is done, requires "Update/LuaGame" and calls "LuaGame.Start".
  void Start() override;
  // Calls "LuaGame.Destroy".
  void OnDestroy() override;
};

}  // namespace korva::host
