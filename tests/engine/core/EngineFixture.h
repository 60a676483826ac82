#pragma once
// Shared fixture for engine tests: a fresh engine and a stepped clock per test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/frame/Player.h"

namespace korva::test {

class EngineTest : public ::testing::Test {
 public:
  EngineTest() {
    resetEngine();
    Log::setEcho(false);
    auto clock = std::make_unique<ManualClock>();
    m_clock = clock.get();
    m_player = std::make_unique<Player>(std::move(clock));
  }
  ~EngineTest() override {
    resetEngine();
    Log::setEcho(true);
  }
  // Runs n frames of dt seconds each.
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) m_player->step(dt);
  }
  Player& player() { return *m_player; }

 private:
  ManualClock* m_clock = nullptr;
  std::unique_ptr<Player> m_player;
};

}  // namespace korva::test
