// Frame events and script waits with stepped frames of exact length.
#include "binding/Class.h"
#include "binding/Frame.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// An empty behaviour that gives the script waits something to run on; once its object is
// destroyed, waiting coroutines stop and new ones fail to start.
class WaitHost : public Behaviour {
  KORVA_OBJECT(WaitHost, Behaviour)
};

class FrameTest : public LuaTest {
 protected:
  // note and log are script globals, so each chunk a test runs appends to the same list. The host
  // must exist before registerWaits, which is handed it.
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    logId = Log::subscribe([this](const std::string& m, const std::string& stack, LogType) {
      logged.push_back(m);
      stacks.push_back(stack);
    });
    LuaTest::SetUp();
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
    ComponentRegistry::add<WaitHost>();
    host = GameObject::Create("GameMain")->AddComponent<WaitHost>();
    registerWaits(*state, host);
    driver = addFrameDriver(*state, GameObject::Create("LuaManger"));
    ASSERT_TRUE(driver);
    EXPECT_LUA("log = {}; function note(s) log[#log + 1] = s end");
  }
  // The player and engine go before the base teardown, because the driver and the waits were set
  // up with the script state. The log subscription goes before all of them, as its lambda writes
  // to this fixture.
  void TearDown() override {
    Log::unsubscribe(logId);
    player.reset();
    resetEngine();
    LuaTest::TearDown();
    Log::setEcho(true);
  }
  // The script list is never cleared, so expected strings hold everything noted since the test
  // began. With nothing noted, table.concat gives an empty string, which std::get still accepts.
  std::string log() {
    return std::get<std::string>(state->doString("return table.concat(log, ',')").front());
  }

  std::unique_ptr<Player> player;
  WaitHost* host = nullptr;
  FrameDriver* driver = nullptr;
  int logId = 0;
  // Filled in pairs, so the last entries belong to the same message. The stack overflow test
  // clears logged alone, after which equal indexes no longer match.
  std::vector<std::string> logged, stacks;
};

TEST_F(FrameTest, FrameEventsCallListenersWithSelf) {
  EXPECT_LUA(R"lua(
    local counter = {n = 0}
    function counter:tick(dt) self.n = self.n + 1; self.dt = dt end
    UpdateBeat:Add(counter.tick, counter)
    LateUpdateBeat:Add(function() note('late' .. counter.n) end)
    fixed = 0
    FixedUpdateBeat:Add(function(fdt) fixed = fixed + 1; fixedDt = fdt end)
    theCounter = counter
  )lua");
  player->step(0.05);  // fixed steps of 0.02 at 0.02 and 0.04
  player->step(0.05);  // at 0.06, 0.08 and 0.10
  // LateUpdate reads the counter after Update has raised it: late1 rather than late0 in the first
  // frame shows the order of the phases.
  EXPECT_EQ(log(), "late1,late2");
  EXPECT_LUA("assert(theCounter.n == 2 and math.abs(theCounter.dt - 0.05) < 1e-9)");
  EXPECT_LUA("assert(fixed == 5 and math.abs(fixedDt - 0.02) < 1e-9, fixed)");
  EXPECT_LUA("UpdateBeat:Remove(theCounter.tick, theCounter); assert(UpdateBeat:Count() == 0)");
  player->step(0.05);
  EXPECT_LUA("assert(theCounter.n == 2)");
}

TEST_F(FrameTest, ListenerChangesWhileRaisingAndFailingListeners) {
  EXPECT_LUA(R"lua(
    local function second() note('second') end
    UpdateBeat:Add(function()
      note('first')
      UpdateBeat:Remove(second)                       -- removed before its turn: not called
      UpdateBeat:Add(function() note('added') end)    -- called from the next frame on
    end)
    UpdateBeat:Add(second)
    UpdateBeat:Add(function() error('listener failed') end)
    UpdateBeat:Add(function() note('last') end)
  )lua");
  player->step(0.02);
  EXPECT_EQ(log(), "first,last");
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("listener failed"), std::string::npos);
  EXPECT_NE(stacks.back().find("stack traceback"), std::string::npos);
  // In this frame the first listener runs again and registers another added listener, but that one
  // waits for the frame after, so added appears once, behind last.
  player->step(0.02);
  EXPECT_EQ(log(), "first,last,first,last,added");
}

// One method shared by many objects, the same pair added twice, removals in mixed order and after Clear:
// each Remove takes out the earliest matching registration, the rest keep their order.
TEST_F(FrameTest, RemoveTakesTheEarliestMatchingListenerAmongMany) {
  // Of 41 registrations the loop removes 27, one for each i that 3 does not divide, and takes the
  // earlier of the two for i2. Removing the remaining i2 leaves 13, the multiples of 3 up to 39.
  EXPECT_LUA(R"lua(
    local Item = {}
    function Item:tick() note(self.name) end
    local items = {}
    for i = 1, 40 do items[i] = {name = 'i' .. i}; UpdateBeat:Add(Item.tick, items[i]) end
    UpdateBeat:Add(Item.tick, items[2])
    for i = 1, 40 do if i % 3 ~= 0 then assert(UpdateBeat:Remove(Item.tick, items[i])) end end
    assert(UpdateBeat:Remove(Item.tick, items[2]))
    assert(not UpdateBeat:Remove(Item.tick, items[2]), 'both registrations of i2 are gone')
    assert(not UpdateBeat:Remove(Item.tick), 'no registration without self')
    assert(UpdateBeat:Count() == 13, UpdateBeat:Count())
  )lua");
  player->step(0.02);
  EXPECT_EQ(log(), "i3,i6,i9,i12,i15,i18,i21,i24,i27,i30,i33,i36,i39");
  // After Clear, the same function is added twice and removed once, so exactly one registration is
  // left to run.
  EXPECT_LUA(R"lua(
    UpdateBeat:Clear()
    assert(UpdateBeat:Count() == 0 and not UpdateBeat:Remove(function() end))
    local function again() note('again') end
    UpdateBeat:Add(again); UpdateBeat:Add(again); assert(UpdateBeat:Remove(again))
  )lua");
  player->step(0.02);
  EXPECT_EQ(log(), "i3,i6,i9,i12,i15,i18,i21,i24,i27,i30,i33,i36,i39,again");
}

TEST_F(FrameTest, WaitsFollowTheFramePhases) {
  EXPECT_LUA(R"lua(
    frame = 0
    UpdateBeat:Add(function() frame = frame + 1 end)
    co = coroutine.start(function(a, b)
      note(a .. b .. frame)
      coroutine.wait(0.1)              -- game seconds
      note('seconds' .. frame)
      coroutine.step(2)                -- two frames
      note('frames' .. frame)
      coroutine.waitforfixedupdate()   -- the next fixed step comes before Update
      note('fixed' .. frame)
      coroutine.waitforendofframe()
      note('end' .. frame)
      coroutine.yield()                -- plain yield: the next frame
      note('yield' .. frame)
      coroutine.step()
      note('done' .. frame)
    end, 'x', 'y')
    assert(type(co) == 'thread')
  )lua");
  // start runs the body at once up to its first wait, so this entry exists before any frame.
  EXPECT_EQ(log(), "xy0");
  // One entry per 0.05 s frame. The 0.1 s wait ends in frame 2, and step(2) leaves frame 3
  // unchanged before resuming in frame 4. The fixed step of frame 5 precedes Update, so the
  // counter still reads 4 there; by the end of that frame it reads 5.
  const char* expected[] = {"xy0",
                            "xy0,seconds2",
                            "xy0,seconds2",
                            "xy0,seconds2,frames4",
                            "xy0,seconds2,frames4,fixed4,end5",
                            "xy0,seconds2,frames4,fixed4,end5,yield6",
                            "xy0,seconds2,frames4,fixed4,end5,yield6,done7"};
  for (int frame = 1; frame <= 7; ++frame) {
    player->step(0.05);
    EXPECT_EQ(log(), expected[frame - 1]) << "after frame " << frame;
  }
}

TEST_F(FrameTest, StoppedAndOrphanedCoroutinesDoNotResume) {
  EXPECT_LUA(R"lua(
    a = coroutine.start(function() while true do coroutine.step() note('a') end end)
    b = coroutine.start(function() while true do coroutine.step() note('b') end end)
  )lua");
  player->step(0.02);
  EXPECT_EQ(log(), "a,b");
  EXPECT_LUA("coroutine.stop(a)");
  player->step(0.02);
  EXPECT_EQ(log(), "a,b,b");
  // Destruction takes effect at the end of the next frame, so b resumes once more in the first
  // step and the second adds nothing.
  Object::Destroy(host->gameObject());  // the waits' behaviour goes: its routines stop
  player->step(0.02);
  player->step(0.02);
  EXPECT_EQ(log(), "a,b,b,b");
  // With the host gone the body never runs; the failure goes to the log instead of being raised to
  // the calling script.
  EXPECT_LUA("coroutine.start(function() note('late') end)");
  EXPECT_EQ(log(), "a,b,b,b");
  EXPECT_NE(logged.back().find("Failed to start script coroutine"), std::string::npos);
}

// A listener failing with a stack overflow, and coroutines started from themselves without end: each
// failure is logged with its message every time (the message handler's own failure loses nothing).
TEST_F(FrameTest, StackOverflowsInListenersAndCoroutinesAreLoggedWithTheirMessage) {
  EXPECT_LUA(R"lua(
    local function deep(n) return 1 + deep(n + 1) end
    UpdateBeat:Add(function() deep(0) end)
    UpdateBeat:Add(function() note('after') end)
  )lua");
  player->step(0.02);
  player->step(0.02);
  EXPECT_EQ(log(), "after,after");
  // One message per frame: the overflow ends only its own listener, so the second listener still
  // runs in both frames.
  ASSERT_EQ(logged.size(), 2u);
  for (const std::string& m : logged) EXPECT_NE(m.find("stack overflow"), std::string::npos) << m;
  // Each coroutine runs at once, inside the start of the one before: the innermost start fails, and its
  // coroutine's failure is logged as any coroutine's is.
  logged.clear();
  EXPECT_LUA("local function h() coroutine.start(h) end coroutine.start(h)");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Failed to resume script coroutine: test:1: stack overflow"), std::string::npos)
      << logged[0];
  EXPECT_LUA("coroutine.start(function() note('runs') end)");
  EXPECT_EQ(log(), "after,after,runs");
}

TEST_F(FrameTest, ErrorsInWaitingCoroutinesAreLoggedWithTraceback) {
  // The error stands on the third line of the chunk, hence test:3 below. The wait of 0.01 is
  // shorter than the 0.02 step, so a single step resumes the coroutine into it.
  EXPECT_LUA("coroutine.start(function()\n  coroutine.wait(0.01)\n  error('late failure')\nend)");
  EXPECT_TRUE(logged.empty());
  player->step(0.02);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("test:3: late failure"), std::string::npos) << logged.back();
  EXPECT_NE(stacks.back().find("stack traceback"), std::string::npos) << stacks.back();
  expectCases({
      {"coroutine.wait(1)", "coroutine.wait must be called inside a coroutine"},
      {"coroutine.start(42)", "bad argument #1"},
  });
}

}  // namespace
}  // namespace korva::binding::test
