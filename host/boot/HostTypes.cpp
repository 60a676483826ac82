/*
 * Makes the host's component types known to the engine in one pass. Some types are added to the
 * registry directly, while others go through their own registerType or a group function.
 * CLuaTableBehaviour, for one, uses its function to reflect the fields it describes.
 */
#include "host/boot/HostTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "host/assets/CAssetManager.h"
#include "host/boot/CButtonSprite.h"
#include "host/boot/CEffect.h"
#include "host/boot/CGameMain.h"
#include "host/boot/CLuaTableBehaviour.h"
#include "host/boot/CLuaTableEntityBehaviour.h"
#include "host/boot/CUIBase.h"
#include "host/boot/ProjectSetting.h"
#include "host/diagnostics/wrap_DebugerGUI.h"
#include "host/sound/SoundManager.h"
#include "host/sdk/qnAdCallback.h"
#include "host/ui/graphics/CScreenShot.h"
#include "host/ui/graphics/CSetUIOrder.h"
#include "host/ui/graphics/CircleGuidanceMask.h"
#include "host/ui/graphics/EventPenetrate.h"
#include "host/ui/graphics/GraphicsTypes.h"
#include "host/ui/graphics/NoviceGuideEditorUtils.h"
#include "host/ui/graphics/RadioButton.h"
#include "host/ui/graphics/Tab.h"
#include "host/ui/lists/CInfinityLoopComponent.h"
#include "host/ui/lists/ListViewTypes.h"
#include "host/ui/lists/ScrollRectExtend.h"

namespace korva::host {

void registerHostTypes() {
  ComponentRegistry::add<CAssetManager>();
  ComponentRegistry::add<CGameMain>();
  ComponentRegistry::add<SoundManager>();
  // This one looks its name up before adding, because the singleton's instance() may already have
  // registered the type on first use.
  ProjectSetting::registerType();
  // The script-bound base is listed ahead of CLuaTableEntityBehaviour, CEffect and CUIBase, which
  // derive from it; keep that order when adding another subclass.
  CLuaTableBehaviour::registerType();
  CLuaTableEntityBehaviour::registerType();
  CEffect::registerType();
  CUIBase::registerType();
  CButtonSprite::registerType();
  ComponentRegistry::add<qnAdCallback>();
  registerDebugerGUIType();
  CircleGuidanceMask::registerType();
  EventPenetrate::registerType();
  NoviceGuideEditorUtils::registerType();
  CScreenShot::registerType();
  CSetUIOrder::registerType();
  registerGraphicsTypes();
  RadioButton::registerType();
  Tab::registerType();
  ScrollRectExtend::registerType();
  CInfinityLoopComponent::registerType();
  registerListViewTypes();
}

}  // namespace korva::host
