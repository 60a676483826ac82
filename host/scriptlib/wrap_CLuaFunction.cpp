/*
 * Publishes CLuaFunction and its file stream to Lua scripts by listing their members for the
 * binding layer. Most entries name a C++ function directly, while the three logging entries share
 * one raw Lua function, instantiated with the writer each should call. The quoted names are what
 * scripts use, so changing one breaks the scripts that call it, whatever the C++ side is called.
 */
#include "host/scriptlib/wrap_CLuaFunction.h"

#include "binding/Class.h"
#include "engine/assets/Texture2D.h"
#include "host/scriptlib/CLuaFunction.h"

namespace korva::host {

namespace {
using F = CLuaFunction;

// Log, LogWarning and LogError take any value: its tostring text goes to the engine log with the
// traceback of the calling script, as the binding layer's own logger writes it.
template <void (*Write)(std::string_view, std::string_view)>
int log(lua_State* L) {
  // Remembered so that everything pushed below can be dropped in one step.
  const int top = lua_gettop(L);
  // Looks up the global at each call, so a tostring that a script has replaced is the one used.
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  // Level 1 starts the traceback at the caller and leaves out this function, which is level 0.
  luaL_traceback(L, L, nullptr, 1);
  std::size_t textLength = 0, stackLength = 0;
  const char* text = lua_tolstring(L, -2, &textLength);
  const char* stack = lua_tolstring(L, -1, &stackLength);
  // The text is null if a replaced tostring returned something that is neither a string nor a
  // number. Both views point into strings held by the Lua stack, so Write must run before
  // lua_settop releases them.
  Write(text ? std::string_view(text, textLength) : std::string_view("nil"),
        std::string_view(stack, stackLength));
  lua_settop(L, top);
  return 0;
}
}  // namespace

// FileStream is registered without a constructor, unlike CLuaFunction. Its Position is a pair of
// lambdas because assigning it has to go through Seek, called with the position alone.
void wrap_CLuaFunction(binding::State& s) {
  binding::beginClass<CLuaFunction>(s, "CLuaFunction")
      .function<&F::LoadXml>("LoadXml")
      .function<&F::LoadXmlForText>("LoadXmlForText")
      .rawFunction("LogWarning", &log<&F::LogWarning>)
      .rawFunction("Log", &log<&F::Log>)
      .rawFunction("LogError", &log<&F::LogError>)
      .function<&F::CreateDirectory>("CreateDirectory")
      .function<&F::DirectoryExists>("DirectoryExists")
      .function<&F::FileExists>("FileExists")
      .function<&F::DeleteFile>("DeleteFile")
      .function<&F::FileReadAllText>("FileReadAllText")
      .function<&F::WriteAllBytes>("WriteAllBytes")
      .function<&F::WriteAllText>("WriteAllText")
      .function<&F::WriteBytesByFileStream>("WriteBytesByFileStream")
      .function<&F::UnpackUpdateFile>("UnpackUpdateFile")
      .function<&F::ConvertBytesToString>("ConvertBytesToString")
      .function<&F::ConvertStrToInt10>("ConvertStrToInt10")
      .function<&F::CreateFileStream>("CreateFileStream")
      .function<&F::CreateByteArr>("CreateByteArr")
      .function<&F::GetDirectoryName>("GetDirectoryName")
      .function<&F::LoadTexture>("LoadTexture")
      .function<&F::WriteByteFile>("WriteByteFile")
      .function<&F::ReadByteFile>("ReadByteFile")
      .function<&F::CreatFolder>("CreatFolder")
      .function<&F::WriteBundle>("WriteBundle")
      .function<&F::InstallAPK>("InstallAPK", binding::Defaults{false})
      .function<&F::GetSplitResult>("GetSplitResult")
      .function<&F::ClearFolder>("ClearFolder")
      .function<&F::GetAllFiles>("GetAllFiles")
      .function<&F::StringToUnicode>("StringToUnicode")
      .function<&F::UnicodeToString>("UnicodeToString")
      .function<&F::floatIsNaN>("floatIsNaN")
      .constructor<>();

  // The stream CreateFileStream hands out; scripts reach it only through that function.
  binding::beginClass<FileStream>(s, "CLuaFunction.FileStream")
      .property<&FileStream::Name>("Name")
      .property<&FileStream::CanRead>("CanRead")
      .property<&FileStream::CanWrite>("CanWrite")
      .property<&FileStream::Length>("Length")
      .property(
          "Position", [](FileStream* f) { return f->Position(); },
          [](FileStream* f, std::int64_t position) { f->Seek(position); })
      .method<&FileStream::Seek>("Seek", binding::Defaults{0})
      .method<&FileStream::Read>("Read")
      .method<&FileStream::Write>("Write")
      .method<&FileStream::SetLength>("SetLength")
      .method<&FileStream::Flush>("Flush")
      .method<&FileStream::Close>("Close");
}

}  // namespace korva::host
