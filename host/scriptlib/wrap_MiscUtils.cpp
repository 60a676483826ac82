// MiscUtils for scripts, with the date-time values and routine handles its functions pass.
#include <optional>
#include <string_view>

#include "host/scriptlib/wrap_MiscUtils.h"

#include "binding/Class.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {

namespace {
using binding::Defaults;
using std::optional;
using std::string_view;

// Registers the date-time value for scripts. The four defaults of "New" stand for its last
// parameters, hour to millisecond, so a script that gives 2024, 5, 1 gets midnight of that day.
void wrap_DateTime(binding::State& s) {
  // Ticks reaches scripts as a double, which holds whole numbers exactly only up to 2^53, so
  // larger counts are rounded. "Equals" compares the C++ values instead, so two values that show
  // the same Ticks to a script can still be unequal.
  binding::beginClass<DateTime>(s, "DateTime")
      .function(
          "New",
          [](int year, int month, int day, int hour, int minute, int second, int millisecond) {
            // The seven numbers go to fromCivil as they come; no range is checked here.
            return DateTime::fromCivil(year, month, day, hour, minute, second, millisecond);
          },
          Defaults{0, 0, 0, 0})
      .staticProperty("Now", [] { return DateTime::now(); })
      .property("Year", &DateTime::year)
      .property("Month", &DateTime::month)
      .property("Day", &DateTime::day)
      .property("Hour", &DateTime::hour)
      .property("Minute", &DateTime::minute)
      .property("Second", &DateTime::second)
      .property("Millisecond", &DateTime::millisecond)
      .property("Ticks", [](const DateTime* t) { return double(t->ticks); })
      .method("ToString", &DateTime::toString)
      .method("Equals", [](const DateTime* a, const DateTime& b) { return *a == b; });
}

// The routine handles the delayed calls return, until the engine's own wrap names them.
void wrap_RoutineHandle(binding::State& s) {
  // "running" can be read as a property, while "Stop" goes through the scheduler and hands it the
  // script's own handle by reference, not a copy.
  binding::beginClass<RoutineHandle>(s, "RoutineHandle")
      .property("running", &RoutineHandle::running)
      .method("Stop", [](RoutineHandle* h) { RoutineScheduler::stop(*h); });
}
}  // namespace

// Registers the two value classes first and then the functions that take or return them, so the
// classes are known once a script can call a function.
void wrap_MiscUtils(binding::State& s) {
  // The lookup goes by C++ type, not by script name. A DateTime class registered earlier by
  // another wrap is kept, and this one is skipped instead of registering the type twice.
  if (!s.registry().findClass(binding::typeKey<DateTime>())) wrap_DateTime(s);
  // The same guard for routine handles: if the engine's wrap has already registered the type, that
  // registration stays in force.
  if (!s.registry().findClass(binding::typeKey<RoutineHandle>())) wrap_RoutineHandle(s);
  using M = MiscUtils;
  // A missing (nil) text reads as the empty text where the result is then nil or 0.
  binding::beginClass<M>(s, "MiscUtils")
      .function<&M::TimestampInMillisecondsToDateTime>("TimestampInMillisecondsToDateTime")
      .function<&M::TimestampInSecondsToDateTime>("TimestampInSecondsToDateTime")
      .function<&M::DateTimeToTimestampInMilliseconds>("DateTimeToTimestampInMilliseconds")
      .function<&M::DateTimeToTimestampInSeconds>("DateTimeToTimestampInSeconds")
      .function<&M::GetTimeStamp>("GetTimeStamp")
      .function<&M::NumToString>("NumToString")
      .function<&M::GetRandomString>("GetRandomString")
      .function<&M::ReduceStringToLength>("ReduceStringToLength", Defaults{string_view("...")})
      .function("GetStringLengthByGBK",
                [](optional<string_view> str) { return M::GetStringLengthByGBK(str.value_or("")); })
      .function("GetMD5HashFromFile",
                [](optional<std::string> path) { return M::GetMD5HashFromFile(path.value_or("")); })
      .function("GetSha1Hash", [](optional<string_view> str) { return M::GetSha1Hash(str.value_or("")); })
      .function("GetMd5Hash", [](optional<string_view> str) { return M::GetMd5Hash(str.value_or("")); })
      .function("EncodeBase64",
                [](string_view encoding, string_view text) { return M::EncodeBase64(encoding, text); })
      .function("EncodeBase64", [](const std::vector<uint8_t>& bytes) { return M::EncodeBase64(bytes); })
      .function<&M::DecodeBase64>("DecodeBase64")
      .function<&M::DecodeBase64ToBytes>("DecodeBase64ToBytes")
      .function("AesEncrypt",
                [](optional<string_view> str, optional<string_view> key) {
                  // Each argument is replaced on its own: a nil text with key "k" calls
                  // AesEncrypt("", "k"). The fallback is a string literal, so the view made from
                  // it stays valid for the whole call.
                  return M::AesEncrypt(str.value_or(""), key.value_or(""));
                })
      .function("RSAEncrypt",
                [](optional<string_view> content, optional<string_view> rsaKey) {
                  // As for AesEncrypt, nil for either argument is passed on as empty text, so the
                  // script gets RSAEncrypt's own result for it and not an argument error.
                  return M::RSAEncrypt(content.value_or(""), rsaKey.value_or(""));
                })
      .function<&M::CopyDirectory>("CopyDirectory", Defaults{false, string_view("*.*")})
      .function<&M::CreateTextFile>("CreateTextFile")
      .function<&M::CreateBytesFile>("CreateBytesFile")
      .function<&M::GetDeviceMacAddress>("GetDeviceMacAddress")
      .function<&M::GetDeviceIMEI_IDFA>("GetDeviceIMEI_IDFA")
      .function<&M::GetIP>("GetIP")
      .function<&M::GetAndroidDeviceType>("GetAndroidDeviceType")
      .function<&M::InvokeForRealTime>("InvokeForRealTime")
      .function<&M::InvokeForUnrealTime>("InvokeForUnrealTime")
      .function<&M::GetCurrentPlatform>("GetCurrentPlatform")
      .function<&M::GetBuildVersion>("GetBuildVersion")
      .function<&M::GetMillionFromByte>("GetMillionFromByte")
      .function<&M::IsNetworkConnecting>("IsNetworkConnecting")
      .function<&M::SetParticleSystemStartColor>("SetParticleSystemStartColor");
}

}  // namespace korva::host
