#pragma once
// Starts the Java side of the host: the JVM, and through it the activity calls of CLuaFunction and
// MiscUtils (installing packages, the telephony identifiers).
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

// Starts the JVM with the class path and installs the activity and the telephony reader. Returns false
// with a logged error when the JVM cannot start; the SDK bridges then use their stub sides.
bool startJavaBridges(const std::string& classPath);
// Installs the activity calls over a JVM that already runs (also what startJavaBridges does).
void installActivityBridges();
// Reads the SDK bridges' settings (a JSON object of the game's settings): "eventDomain" and the
// attribution tokens.
void applySdkSettings(std::string_view settingsJson);
// The settings keys the SDK bridges read: "eventDomain", "adjustAppToken" and "adjustEventToken.<name>" of
// every tracked event and tutorial checkpoint.
std::vector<std::string> sdkSettingKeys();

}  // namespace korva::host
