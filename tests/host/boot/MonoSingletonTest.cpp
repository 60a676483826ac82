/*
 * Exercises the singleton base for components through a small counting subclass. A lookup returns
 * the registered instance or creates an object to carry one, and the tests follow that instance
 * through creation, destruction and application quit. Engine and counter are static, so the
 * fixture resets them around each test.
 */
#include "host/boot/MonoSingleton.h"

#include <gtest/gtest.h>

#include "engine/frame/Player.h"

namespace korva::host {
namespace {

class Counter : public MonoSingleton<Counter> {
  using Base = MonoSingleton<Counter>;
  KORVA_OBJECT(Counter, Base)
 public:
  static constexpr std::string_view kTypeName = "Counter";
  // Counts across all instances, which lets a test see whether a replacement was initialised
  // again.
  static inline int inits = 0;
  void Init() override { ++inits; }
};

class MonoSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    Counter::inits = 0;
  }
  void TearDown() override { resetEngine(); }
};

TEST_F(MonoSingletonTest, CreatedOnceWithInitCalledOnce) {
  Counter* c = Counter::instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->gameObject()->name(), "Singleton of Counter");
  EXPECT_EQ(Counter::instance(), c);
  EXPECT_EQ(Counter::inits, 1);
  EXPECT_EQ(Counter::staticType()->base->name, "MonoSingleton_Counter");
}

TEST_F(MonoSingletonTest, TheFirstCreatedComponentRegistersASecondDoesNot) {
  ComponentRegistry::add<Counter>();
  auto* first = GameObject::Create("A")->AddComponent<Counter>();
  auto* second = GameObject::Create("B")->AddComponent<Counter>();
  EXPECT_EQ(Counter::m_Instance.get(), first);
  // The extra component is tolerated: it stays alive but does not take over the registration.
  EXPECT_FALSE(second->isDestroyed());
  EXPECT_EQ(Counter::instance(), first);
  EXPECT_EQ(Counter::inits, 0);  // Init is only for instances the lookup creates
}

TEST_F(MonoSingletonTest, ADestroyedInstanceIsReplaced) {
  Counter* c = Counter::instance();
  Object::DestroyImmediate(c->gameObject());
  // The handle reads as empty once its object is destroyed, which makes the next lookup create a
  // new one.
  EXPECT_FALSE(Counter::m_Instance);
  Counter* again = Counter::instance();
  EXPECT_FALSE(again->isDestroyed());
  EXPECT_EQ(Counter::inits, 2);
}

TEST_F(MonoSingletonTest, ApplicationQuitClearsTheInstance) {
  Counter::instance();
  Player player{std::make_unique<ManualClock>()};
  player.step(0.02);  // quitting reaches started behaviours
  Player::sendApplicationQuit();
  EXPECT_FALSE(Counter::m_Instance);
}

}  // namespace
}  // namespace korva::host
