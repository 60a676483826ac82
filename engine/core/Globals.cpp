/*
 * Defines the shared Time and Application state; Quit just records the request.
 */
#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace korva {

Time::State Time::s;
Application::State Application::s;

void Application::Quit(int code) {
  s.quitRequested = true;
  s.quitCode = code;
}

}  // namespace korva
