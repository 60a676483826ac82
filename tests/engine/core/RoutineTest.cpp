/*
 * Checks when a routine resumes after each kind of wait, and what ends it: a stop call, an
 * inactive or destroyed owner, or an exception. Routines belong to a Behaviour, take their first
 * step inside StartCoroutine and then advance as frames() steps the engine. They report through
 * counters or lists taken by reference, which must outlive them. A final test covers the exit code
 * of the run loop.
 */
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "tests/engine/core/EngineFixture.h"

#include <thread>

namespace korva::test {
namespace {

class Host : public Behaviour {
  KORVA_OBJECT(Host, Behaviour)
};

class RoutineTest : public EngineTest {
 public:
  RoutineTest() { makeHost(); }
  // Separate from the constructor because resetEngine calls for a new host: go and host are plain
  // pointers and have to be set again after it.
  void makeHost() {
    go = GameObject::Create("host");
    host = go->AddComponent<Host>();
  }
  GameObject* go;
  Host* host;
};

// Starts a routine from inside the next Update, as game code would.
class Starter : public Behaviour {
  KORVA_OBJECT(Starter, Behaviour)
 public:
  std::function<void()> fn;
  void Update() override {
    // The function is taken out before it is called, so it runs once and may itself set fn for a
    // later frame.
    if (fn) std::exchange(fn, nullptr)();
  }
};

// Waits once with `wait`, recording the frame and game time at which it resumed.
Routine waitOnce(Wait wait, std::vector<long>& resumedAt) {
  // This entry is made inside StartCoroutine, so one entry means still waiting and two mean
  // resumed.
  resumedAt.push_back(Time::frameCount());
  co_await wait;
  resumedAt.push_back(Time::frameCount());
}

TEST_F(RoutineTest, EachWaitResumesAtItsFrame) {
  struct Case {
    const char* name;
    std::function<Wait()> wait;
    double dt;
    long expectedFrame;  // frame count at resume, started during frame 1
  };
  // Each wait begins in frame 1. Three frames lead to frame 4, and 0.25 real seconds at 0.1 a
  // frame are first covered three frames later, also in frame 4.
  const Case cases[] = {
      {"next frame", [] { return Wait::nextFrame(); }, 0.1, 2},
      {"three frames", [] { return Wait::frames(3); }, 0.1, 4},
      {"game seconds", [] { return Wait::seconds(0.35); }, 0.1, 5},  // time 0.1 + 0.35 <= 0.5 at frame 5
      {"real seconds", [] { return Wait::realSeconds(0.25); }, 0.1, 4},
      {"fixed step", [] { return Wait::fixedUpdate(); }, 0.01,
       2},  // the first fixed step falls in frame 2 (t=0.02)
      {"end of frame", [] { return Wait::endOfFrame(); }, 0.1, 1},
  };
  for (const Case& c : cases) {
    resetEngine();
    makeHost();
    std::vector<long> at;
    auto* starter = go->AddComponent<Starter>();
    starter->fn = [&] { host->StartCoroutine(waitOnce(c.wait(), at)); };
    // The limit of 8 frames turns a wait that never resumes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 8 && at.size() < 2; ++i) frames(1, c.dt);
    ASSERT_EQ(at.size(), 2u) << c.name;
    EXPECT_EQ(at[0], 1) << c.name;
    EXPECT_EQ(at[1], c.expectedFrame) << c.name;
  }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameSecondsNotRealSeconds) {
  std::vector<long> game, real;
  frames(1, 0.1);
  Time::setTimeScale(0);
  host->StartCoroutine(waitOnce(Wait::seconds(0.1), game));
  host->StartCoroutine(waitOnce(Wait::realSeconds(0.1), real));
  frames(5, 0.1);
  EXPECT_EQ(game.size(), 1u) << "game time is frozen";
  EXPECT_EQ(real.size(), 2u);
  Time::setTimeScale(1);
  frames(2, 0.1);
  EXPECT_EQ(game.size(), 2u);
}

// The count is one for the start plus one for each frame the routine lives through, so two frames
// give 3.
Routine counter(int& n) {
  for (;;) {
    ++n;
    co_await Wait::nextFrame();
  }
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndStoppingEndsIt) {
  int a = 0, b = 0;
  RoutineHandle ha = host->StartCoroutine(counter(a));
  host->StartCoroutine(counter(b));
  EXPECT_EQ(a, 1) << "the first step runs inside StartCoroutine";
  frames(2);
  EXPECT_EQ(a, 3);
  host->StopCoroutine(ha);
  EXPECT_FALSE(ha.running());
  frames(2);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 5);
  host->StopAllCoroutines();
  frames(1);
  EXPECT_EQ(b, 5);
}

TEST_F(RoutineTest, RoutinesEndWhenTheirObjectIsDisabledOrDestroyed) {
  int n = 0;
  RoutineHandle h = host->StartCoroutine(counter(n));
  host->setEnabled(false);
  frames(1);
  EXPECT_EQ(n, 2) << "disabling the behaviour alone keeps its routines";
  go->SetActive(false);
  // Unlike Destroy, which waits for the end of the frame, deactivating ends the routines before
  // the call returns.
  EXPECT_FALSE(h.running());
  EXPECT_FALSE(host->StartCoroutine(counter(n))) << "no routine starts on an inactive object";
  go->SetActive(true);
  int m = 0;
  RoutineHandle h2 = host->StartCoroutine(counter(m));
  Object::Destroy(go);
  frames(1);
  EXPECT_FALSE(h2.running());
}

// Owners' routines are tracked apart: stopping some by handle, letting others end, then disabling one
// owner ends exactly that owner's remaining routines.
TEST_F(RoutineTest, DisablingAnOwnerStopsOnlyItsOwnRemainingRoutines) {
  GameObject* other = GameObject::Create("other");
  Host* second = other->AddComponent<Host>();
  // Sized up front, because the routines hold references to the elements and growing the vector
  // would invalidate them.
  std::vector<int> counts(6);
  std::vector<RoutineHandle> mine, theirs;
  for (int i = 0; i < 3; ++i) {
    mine.push_back(host->StartCoroutine(counter(counts[i])));
    theirs.push_back(second->StartCoroutine(counter(counts[3 + i])));
  }
  std::vector<long> once;
  RoutineHandle brief = host->StartCoroutine(waitOnce(Wait::nextFrame(), once));
  RoutineScheduler::stop(mine[1]);
  RoutineScheduler::stop(theirs[0]);
  frames(1);
  EXPECT_FALSE(brief.running());
  go->SetActive(false);
  EXPECT_FALSE(mine[0].running());
  EXPECT_FALSE(mine[2].running());
  EXPECT_TRUE(theirs[1].running());
  EXPECT_TRUE(theirs[2].running());
  frames(1);
  // The routines stopped by handle keep their 1 from the start. Those of the deactivated owner got
  // one frame and reach 2, while the other owner's last two got both frames and reach 3.
  EXPECT_EQ(counts, (std::vector<int>{2, 1, 2, 1, 3, 3}));
}

class Op : public AsyncOperation {};

Routine awaitAll(std::shared_ptr<AsyncOperation> op, RoutineHandle other, std::vector<std::string>& log) {
  co_await op;
  log.push_back("op " + std::to_string(Time::frameCount()));
  co_await other;
  log.push_back("routine " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, WaitsOnOperationsAndOtherRoutines) {
  auto op = std::make_shared<Op>();
  int n = 0;
  RoutineHandle forever = host->StartCoroutine(counter(n));
  std::vector<std::string> log;
  host->StartCoroutine(awaitAll(op, forever, log));
  frames(2);
  EXPECT_TRUE(log.empty());
  // Completed from another thread through the main-thread queue, as a worker would.
  std::thread([op] { MainThread::post([op] { op->complete(); }); }).join();
  // The thread has been joined, so the completion is already queued when frame 3 begins and the
  // routine resumes in that frame.
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"op 3"}));
  // Being stopped counts as ending, so the routine that waits on this one goes on in the next
  // frame.
  host->StopCoroutine(forever);
  frames(1);
  EXPECT_EQ(log.back(), "routine 4");
}

Routine thrower() {
  // Waiting first makes the exception come out of a later frame, not out of the StartCoroutine
  // call.
  co_await Wait::nextFrame();
  throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndIsLogged) {
  std::vector<std::string> messages;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType) { messages.push_back(m); });
  RoutineHandle h = host->StartCoroutine(thrower());
  frames(1);
  // The listener refers to the local list, so it is removed before the checks, where a failing
  // ASSERT would leave the test early.
  Log::unsubscribe(id);
  EXPECT_FALSE(h.running());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("boom"), std::string::npos);
}

TEST_F(RoutineTest, QuitStopsTheRunLoopWithItsCode) {
  auto* quitter = go->AddComponent<Starter>();
  frames(2);
  // Two frames have passed, so this Update runs in frame 3, and that frame is still completed
  // before the loop returns 7.
  quitter->fn = [] { Application::Quit(7); };
  EXPECT_EQ(player().run(100, -1, 0.02), 7);
  EXPECT_EQ(Time::frameCount(), 3) << "the run stops after the frame that asked to quit";
}

}  // namespace
}  // namespace korva::test
