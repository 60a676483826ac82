#include "host/boot/LuaBinder.h"

#include <string>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "host/assets/wrap_CAssetManager.h"
#include "host/boot/wrap_AppConst.h"
#include "host/boot/wrap_CButtonSprite.h"
#include "host/boot/wrap_CEffect.h"
#include "host/boot/wrap_CLuaTableBehaviour.h"
#include "host/boot/wrap_ProjectSetting.h"
#include "host/boot/wrap_UnpackMode.h"
#include "host/diagnostics/wrap_DebugerGUI.h"
#include "host/download/wrap_HttpDownLoad.h"
#include "host/scriptlib/wrap_CLuaFunction.h"
#include "host/scriptlib/wrap_MiscUtils.h"
#include "host/scriptlib/wrap_NotifySystem.h"
#include "host/sound/wrap_SoundManager.h"
#include "host/sdk/wrap_AdEnums.h"
#include "host/sdk/wrap_AdjustEnums.h"
#include "host/sdk/wrap_AdjustManager.h"
#include "host/sdk/wrap_qnAdCallback.h"
#include "host/sdk/wrap_qnAdSdk.h"
#include "host/sdk/wrap_qnEventSdk.h"
#include "host/ui/graphics/wrap_CircleGuidanceMask.h"
#include "host/ui/graphics/wrap_Graphics.h"
#include "host/ui/graphics/wrap_RadioButton.h"
#include "host/ui/graphics/wrap_Tab.h"
#include "host/ui/graphics/wrap_TabGroup.h"
#include "host/ui/graphics/wrap_UIUtils.h"
#include "host/ui/lists/wrap_CInfinityLoopComponent.h"
#include "host/ui/lists/wrap_ExpandLoopScrollView.h"
#include "host/ui/lists/wrap_ExpandTipsLoopScrollView.h"
#include "host/ui/lists/wrap_FlipPageLoopScrollView.h"
#include "host/ui/lists/wrap_ScrollRectExtend.h"
#include "host/ui/lists/wrap_UILoopScrollView.h"

namespace korva::host {

void registerHostClasses(binding::State& s) {
  // Engine classes first: host classes derive from them and name them as their bases.
  binding::wrap_Engine(s);

  // The host's classes in catalogue order. MonoSingleton_ProjectSetting comes with ProjectSetting, since
  // a base class must be registered before the classes that derive from it.
  wrap_BrokenLineImage(s);
  wrap_CircleImage(s);
  wrap_CustomImage(s);
  wrap_GradientColor(s);
  wrap_GraphicOutline(s);
  wrap_RadioButton(s);
  wrap_RoundRectangleImage(s);
  wrap_Tab(s);
  wrap_TabGroup(s);
  wrap_TextNonBreakingSpace(s);
  wrap_TextSpacing(s);
  // The list views: UILoopScrollView comes before its three subclasses, since a base class must be
  // registered before the classes that derive from it.
  wrap_UILoopScrollView(s);
  wrap_ExpandLoopScrollView(s);
  wrap_ExpandTipsLoopScrollView(s);
  wrap_FlipPageLoopScrollView(s);
  wrap_LinkImageText(s);
  wrap_AppConst(s);
  wrap_CLuaFunction(s);
  wrap_CLuaTableBehaviour(s);
  wrap_CAssetManager(s);
  wrap_UIUtils(s);
  wrap_ScrollRectExtend(s);
  wrap_CInfinityLoopComponent(s);
  wrap_CEffect(s);
  wrap_CButtonSprite(s);
  wrap_SoundManager(s);
  wrap_ProjectSetting(s);
  wrap_NotifySystem(s);
  wrap_HttpDownLoad(s);
  wrap_UnpackMode(s);
  wrap_CircleGuidanceMask(s);
  wrap_qnAdSdk(s);
  wrap_qnEventSdk(s);
  wrap_qnAdCallback(s);
  wrap_AdjustManager(s);
  wrap_MiscUtils(s);
  wrap_AdEnums(s);
  wrap_AdjustEnums(s);
  wrap_DebugerGUI(s);

  // Callback kinds of the host's own, each also a global converter function of the same name.
  binding::callbackKind<void(std::string)>(s, "HrefClickEvent");
  binding::callbackKind<void()>(s, "OnDragBegin");
  binding::callbackKind<void()>(s, "OnDrag");
  binding::callbackKind<void()>(s, "OnDragEnd");
}

}  // namespace korva::host
