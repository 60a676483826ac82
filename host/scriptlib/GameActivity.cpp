#include "host/scriptlib/GameActivity.h"

namespace korva::host {

namespace {
std::shared_ptr<GameActivity>& current() {
  static std::shared_ptr<GameActivity> activity;
  return activity;
}
}  // namespace

std::shared_ptr<GameActivity> currentGameActivity() {
  return current();
}

void setCurrentGameActivity(std::shared_ptr<GameActivity> activity) {
  current() = std::move(activity);
}

}  // namespace korva::host
