// Delayed calls on engine routines, and the shared wait objects behind them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/frame/Player.h"
#include "host/scriptlib/MiscUtils.h"
#include "host/scriptlib/WaitForUtils.h"

namespace korva::host {
namespace {

// Drives delayed calls by stepping a player by hand under a manual clock, so the time that passes
// is the sum of the steps. A small behaviour, registered anew after each engine reset, is the
// object the routines run on. A started call either runs its callback, is stopped through its
// handle, or ends when its object is deactivated. The last test looks at the shared wait objects
// instead.
class Host : public Behaviour {
  KORVA_OBJECT(Host, Behaviour)
};

class MiscUtilsInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    ComponentRegistry::add<Host>();
    host = GameObject::Create("Host")->AddComponent<Host>();
  }
  void TearDown() override { resetEngine(); }
  // Members are built before SetUp runs, so the player already exists when the engine is reset.
  Player player{std::make_unique<ManualClock>()};
  Host* host = nullptr;
  int calls = 0;
  std::function<void()> count = [this] { ++calls; };
};

TEST_F(MiscUtilsInvoke, NoDelayCallsBeforeTheStartReturns) {
  MiscUtils::InvokeForUnrealTime(host, count, 0);
  EXPECT_EQ(calls, 1);
  MiscUtils::InvokeForRealTime(host, count, -1);
  EXPECT_EQ(calls, 2);
  MiscUtils::InvokeForUnrealTime(host, nullptr, 0);  // no callback: nothing to call
  // Stepping on shows that the immediate calls left nothing queued for a later frame.
  for (int i = 0; i < 3; ++i) player.step(0.5);
  EXPECT_EQ(calls, 2);
}

TEST_F(MiscUtilsInvoke, GameTimeStopsWithTheTimeScaleRealTimeDoesNot) {
  int game = 0, real = 0;
  MiscUtils::InvokeForUnrealTime(
      host, [&] { ++game; }, 1.0f);
  MiscUtils::InvokeForRealTime(
      host, [&] { ++real; }, 1.0f);
  Time::setTimeScale(0);
  // Six steps make 1.5 real seconds, past the delay of 1, while game time gains nothing at scale
  // 0.
  for (int i = 0; i < 6; ++i) player.step(0.25);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  Time::setTimeScale(1);
  // Game time starts counting here: three steps reach 0.75, and the fourth reaches 1.0 and fires
  // the call.
  player.step(0.25);
  player.step(0.25);
  player.step(0.25);
  EXPECT_EQ(game, 0);
  player.step(0.25);
  EXPECT_EQ(game, 1);
  for (int i = 0; i < 8; ++i) player.step(0.25);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(real, 1);
}

TEST_F(MiscUtilsInvoke, StoppedByHandleOrWithItsObject) {
  RoutineHandle h = MiscUtils::InvokeForUnrealTime(host, count, 0.5f);
  host->StopCoroutine(h);
  MiscUtils::InvokeForRealTime(host, count, 0.5f);
  // Ends the second routine, whose handle was never stopped. The four steps that follow cover
  // twice its delay.
  host->gameObject()->SetActive(false);
  for (int i = 0; i < 4; ++i) player.step(0.25);
  EXPECT_EQ(calls, 0);
  EXPECT_THROW(MiscUtils::InvokeForRealTime(nullptr, count, 1), std::invalid_argument);
}

TEST(WaitForUtils, GameTimeWaitsAreSharedPerDuration) {
  EXPECT_EQ(&WaitForUtils::WaitForSecond(1.5f), &WaitForUtils::WaitForSecond(1.5f));
  EXPECT_NE(&WaitForUtils::WaitForSecond(1.5f), &WaitForUtils::WaitForSecond(2.5f));
  EXPECT_EQ(WaitForUtils::WaitForSecond(2.5f).kind, Wait::Kind::Seconds);
  EXPECT_EQ(WaitForUtils::WaitForSecond(2.5f).amount, 2.5);
  // NaN is unequal even to itself, so a cache using plain comparison would miss on every lookup.
  // NaNs with different payloads must still share one wait, as must 0 and -0.
  EXPECT_EQ(&WaitForUtils::WaitForSecond(std::nanf("")), &WaitForUtils::WaitForSecond(std::nanf("1")));
  EXPECT_EQ(&WaitForUtils::WaitForSecond(0.f), &WaitForUtils::WaitForSecond(-0.f));
  EXPECT_EQ(&WaitForUtils::WaitFrame(), &WaitForUtils::WaitFrame());
  EXPECT_EQ(WaitForUtils::WaitFrame().kind, Wait::Kind::EndOfFrame);
  EXPECT_EQ(WaitForUtils::WaitForSecondsRealtime(3).kind, Wait::Kind::RealSeconds);

  // Repeated delayed calls with one delay add no cache entry.
  resetEngine();
  ComponentRegistry::add<Host>();
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
  MiscUtils::InvokeForUnrealTime(host, {}, 7.25f);
  // Counted after the first call, which may itself add the entry for 7.25.
  size_t cached = WaitForUtils::cachedSecondsCount();
  for (int i = 0; i < 10; ++i) MiscUtils::InvokeForUnrealTime(host, {}, 7.25f);
  EXPECT_EQ(WaitForUtils::cachedSecondsCount(), cached);
  resetEngine();
}

}  // namespace
}  // namespace korva::host
