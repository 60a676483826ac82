// Application for scripts: folders, platform, version and Quit with an exit code.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Application.h"

namespace korva::binding {

// Exposes the application's paths, platform, version and run mode to scripts as static members, so
// a script reads Application.platform without an object.
void wrap_Application(State& s) {
  using A = Application;
  // The properties get a getter and no setter. Defaults fills in a missing exit code:
  // Application.Quit() passes 0, Application.Quit(3) passes 3.
  beginClass<A>(s, "Application")
      .staticProperty<&A::persistentDataPath>("persistentDataPath")
      .staticProperty<&A::streamingAssetsPath>("streamingAssetsPath")
      .staticProperty<&A::dataPath>("dataPath")
      .staticProperty<&A::temporaryCachePath>("temporaryCachePath")
      .staticProperty<&A::platform>("platform")
      .staticProperty<&A::version>("version")
      .staticProperty<&A::productName>("productName")
      .staticProperty<&A::isEditor>("isEditor")
      .staticProperty<&A::isBatchMode>("isBatchMode")
      .staticProperty<&A::isPlaying>("isPlaying")
      .function<&A::Quit>("Quit", Defaults{0});
}

}  // namespace korva::binding
