// The asynchronous loading queue on packed bundles, driven by scripts in the game's Lua state: order,
// answers for unknown paths, dependency frames, dropping the queue, requests made from callbacks, failed
// opens, and the sprite requests.
#include <fstream>

#include "binding/Class.h"
#include "engine/assets/Sprite.h"
#include "engine/scene/Prefab.h"
#include "tests/host/assets/AssetGame.h"

namespace korva::test {
namespace {

using host::CAssetManager;

// Gives scripts a shared log of what their callbacks received, so a test can compare the whole
// order of answers as one string. Its start hides the base one instead of overriding it, so only a
// call through this class sets up `QUEUED`, `seen` and `track`.
class AssetAsync : public AssetGame {
 protected:
  // `seen` in the game's state lists what the callbacks of `track(tag)` received, in order.
  void start() {
    // Packing and booting come first, because the Lua state used below belongs to the running
    // game.
    AssetGame::start();
    // Read from inside a callback, this gives the queue's length at that very moment; C++ could
    // only look after the whole frame had run.
    binding::function(state(), "QUEUED", [] { return int(CAssetManager::state().m_listLoadData.size()); });
    lua(R"(
      seen = {}
      function track(tag)
        return function(asset) seen[#seen + 1] = tag .. "=" .. (asset and asset.name or "nil") end
      end
    )");
  }
  std::string seen() { return luaText("return table.concat(seen, ' ')"); }
  // Runs frames until `count` callbacks have run; the worker decodes meanwhile, so frames are spaced.
  void until(int count) {
    // Entries are counted, so a callback that appends twice counts as two. Reaching the time limit
    // in settle raises no failure here; the expectations after the wait report a missing answer.
    settle([&] { return std::stoi(luaText("return #seen")) >= count; });
  }
};

TEST_F(AssetAsync, TwoRequestsInOneFrameAnswerInOrderTheSecondStartedByTheFirst) {
  start();
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", function(asset)
      seen[#seen + 1] = "first=" .. asset.name
      -- The flag is already down, and the second request still waits in the queue.
      seen[#seen + 1] = "queued=" .. QUEUED()
    end)
    CAssetManager.LoadResAsync("UI/Panel/A.prefab", track("second"))
  )");
  EXPECT_TRUE(CAssetManager::state().m_bIsLoading);
  // The first request went straight to work and is not in the list, so only the second one counts.
  EXPECT_EQ(CAssetManager::state().m_listLoadData.size(), 1u);
  // Both entries come from the first callback, so this returns while the second request is still
  // loading.
  until(2);
  // The frame that ran the first callback also started the second request.
  EXPECT_EQ(seen(), "first=loginview queued=1");
  EXPECT_TRUE(CAssetManager::state().m_listLoadData.empty());
  EXPECT_TRUE(CAssetManager::state().m_bIsLoading);
  until(3);
  EXPECT_EQ(seen(), "first=loginview queued=1 second=a");
  EXPECT_FALSE(CAssetManager::state().m_bIsLoading);
  EXPECT_TRUE(CAssetManager::state().m_listLoadData.empty());
}

TEST_F(AssetAsync, AnUnknownPathIsAnsweredBeforeLoadResAsyncReturns) {
  start();
  // The chunk reads `seen` straight after the call with no frame in between, so an entry there can
  // only have been written during the call.
  EXPECT_EQ(luaText(R"(
    CAssetManager.LoadResAsync("ui/none.png", track("missing"))
    return seen[1] .. " " .. tostring(#seen)
  )"),
            "missing=nil 1");
  // An answer given at once must not leave the flag raised, or the requests below would queue
  // behind a load that does not exist.
  EXPECT_FALSE(CAssetManager::state().m_bIsLoading);
  // The queue moves on: a request queued behind an unknown path still runs.
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", track("known"))
    CAssetManager.LoadResAsync("ui/none.png", track("unknown"))
    CAssetManager.LoadResAsync("ui/panel/b.prefab", track("after"))
  )");
  // One entry is left from the chunk above and three come from the new requests.
  until(4);
  EXPECT_EQ(seen(), "missing=nil known=loginview unknown=nil after=b");
}

TEST_F(AssetAsync, EachDependencyTakesAFrameBeforeTheOwnBundleIsTouched) {
  start();
  // Records for every bundle exist; the prefab's own bundle is closed, so the request reopens it.
  ASSERT_NE(CAssetManager::GetAsset("ui/hud/hud.prefab"), nullptr);
  CAssetManager::UnloadAsset("ui/hud/hud.prefab");
  ASSERT_FALSE(open("ui/hud"));
  lua(R"(CAssetManager.LoadResAsync("ui/hud/hud.prefab", track("hud")))");
  // Frame of the call: the first dependency has the path as its user; the own bundle is untouched.
  EXPECT_EQ(users("ui/atlas"), Users{Hud});
  EXPECT_TRUE(users("ui/login").empty());
  EXPECT_FALSE(record("ui/hud").opening);
  frames(1);
  EXPECT_EQ(users("ui/login"), Users{Hud});
  EXPECT_FALSE(record("ui/hud").opening) << "still waiting a frame after the second dependency";
  frames(1);
  // Either state is right: the worker may already have finished the open by the time this line
  // looks.
  EXPECT_TRUE(record("ui/hud").opening || open("ui/hud")) << "the own bundle is opened in the background";
  until(1);
  EXPECT_EQ(seen(), "hud=Hud");
  EXPECT_EQ(users("ui/hud"), Users{Hud});
  EXPECT_TRUE(open("ui/atlas"));
  EXPECT_TRUE(open("ui/login"));

  // Unloading releases the dependencies for that path exactly as after GetAsset.
  CAssetManager::UnloadAsset("ui/hud/hud.prefab");
  // The prefab was the only user of all three bundles, so removing it closes its own bundle and
  // both dependencies.
  EXPECT_FALSE(open("ui/hud"));
  EXPECT_FALSE(open("ui/atlas"));
  EXPECT_FALSE(open("ui/login"));
}

TEST_F(AssetAsync, ClosedDependenciesAreReopenedInTheBackground) {
  start();
  // Loading and unloading leaves ui/atlas known but closed. The record helper relies on an
  // existing entry, since its at() throws for a missing key.
  ASSERT_NE(CAssetManager::GetAsset("ui/panel/a.prefab"), nullptr);
  CAssetManager::UnloadAsset("ui/panel/a.prefab");
  ASSERT_FALSE(open("ui/atlas"));
  lua(R"(CAssetManager.LoadResAsync("ui/panel/a.prefab", track("a")))");
  EXPECT_TRUE(record("ui/atlas").opening) << "the dependency routine started the file-open routine";
  until(1);
  EXPECT_EQ(seen(), "a=a");
  EXPECT_TRUE(open("ui/atlas"));
  EXPECT_FALSE(record("ui/atlas").opening);
  EXPECT_EQ(users("ui/atlas"), Users{A});
}

TEST_F(AssetAsync, ClearAsyncLoadingTaskDropsTheQueuedCallbacks) {
  start();
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", track("running"))
    for i = 1, 3 do CAssetManager.LoadResAsync("ui/panel/a.prefab", track("queued" .. i)) end
  )");
  // Four requests were made; the first is running, so three remain in the list.
  ASSERT_EQ(CAssetManager::state().m_listLoadData.size(), 3u);
  lua("CAssetManager.ClearAsyncLoadingTask()");
  EXPECT_TRUE(CAssetManager::state().m_listLoadData.empty());
  EXPECT_FALSE(CAssetManager::state().m_bIsLoading);
  // A callback that must not run cannot be waited for, so a fixed number of frames gives a
  // leftover load the chance to show itself.
  frames(20);
  EXPECT_EQ(seen(), "") << "the running request had no dependency, so it was stopped as well";
  // Idle again: the next request starts at once.
  lua(R"(CAssetManager.LoadResAsync("ui/panel/b.prefab", track("next")))");
  // Had the flag stayed raised, this request would now be sitting in the list instead of running.
  EXPECT_TRUE(CAssetManager::state().m_listLoadData.empty());
  until(1);
  EXPECT_EQ(seen(), "next=b");
}

TEST_F(AssetAsync, StoppingAfterADependencyStartedStopsThatRoutineAndTheRequestRunsOn) {
  start();
  lua(R"(
    CAssetManager.LoadResAsync("ui/hud/hud.prefab", track("hud"))
    CAssetManager.LoadResAsync("ui/panel/a.prefab", track("dropped"))
    CAssetManager.ClearAsyncLoadingTask()
  )");
  // The clear comes after ui/hud's first dependency routine has started, so that routine is what
  // gets stopped and the request itself still answers. The second request was only queued and is
  // lost.
  until(1);
  // Extra frames let a wrongly kept "dropped" request add its entry before the comparison.
  frames(5);
  EXPECT_EQ(seen(), "hud=Hud");
}

TEST_F(AssetAsync, ARequestFromACallbackStartsAtOnceBesideTheNextQueuedOne) {
  start();
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", function(asset)
      seen[#seen + 1] = "first=" .. asset.name
      CAssetManager.LoadResAsync("ui/panel/b.prefab", track("inner"))
      seen[#seen + 1] = "queued=" .. QUEUED()
    end)
    CAssetManager.LoadResAsync("ui/panel/a.prefab", track("queued"))
  )");
  // Two entries come from the first callback, and one each from the inner and the queued request.
  until(4);
  const std::string order = seen();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // count of 1 means the inner request did not join the list; otherwise it would read 2.
  EXPECT_EQ(order.rfind("first=loginview queued=1 ", 0), 0u)
      << "the inner request started ahead of the queue, which still held the other: " << order;
  // The inner and the queued request load side by side, so their answers are looked for without
  // fixing which comes first.
  EXPECT_NE(order.find("inner=b"), std::string::npos) << order;
  EXPECT_NE(order.find("queued=a"), std::string::npos) << order;
  EXPECT_TRUE(CAssetManager::state().m_listLoadData.empty());
}

TEST_F(AssetAsync, AFailedOpenGivesNothingAndTheQueueMovesOn) {
  start();
  // The bundle has to be closed again before the file is damaged, because a bundle still open
  // would not need another background open.
  ASSERT_NE(CAssetManager::GetAsset("ui/login/loginview.png"), nullptr);
  CAssetManager::UnloadAsset("ui/login/loginview.png");
  // The closed bundle's file is damaged on disk: the background open fails.
  std::ofstream(packed / "ui/login", std::ios::binary | std::ios::trunc) << "not a bundle";
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", track("broken"))
    CAssetManager.LoadResAsync("ui/panel/a.prefab", track("next"))
  )");
  until(2);
  EXPECT_EQ(seen(), "broken=nil next=a");
  EXPECT_FALSE(open("ui/login"));
  EXPECT_TRUE(users("ui/login").empty()) << "a failed request holds nothing open";
  EXPECT_TRUE(logged("Failed to open bundle")) << allLogs();
}

TEST_F(AssetAsync, SpriteRequestsDeliverTheNamedSpriteOfAnAtlasOrThePicturesOwn) {
  start();
  lua(R"(
    CAssetManager.GetAssetSpriteAsync("icon_gem", "UI/Atlas/Common.png", track("gem"))
    CAssetManager.GetAssetSpriteAsync("Icon_Gem", "ui/atlas/common.png", track("case"))
    CAssetManager.GetAssetSpriteAsync("ui/login/loginview.png", "", track("own"))
    CAssetManager.GetAssetSpriteAsync("", "", track("empty"))
  )");
  until(4);
  // Paths match in any letter case, but sprite names do not, so "Icon_Gem" finds nothing. With an
  // empty second argument the first one is taken as the picture's path. Even the request without a
  // path is answered, and in its turn.
  EXPECT_EQ(seen(), "gem=icon_gem case=nil own=loginview empty=nil");
  EXPECT_TRUE(CAssetManager::state().m_dicSpriteAtlas.contains(Atlas))
      << "the same cache as the synchronous form";
  EXPECT_EQ(luaText("return CAssetManager.GetAssetSprite('icon_gem', 'ui/atlas/common.png').name"),
            "icon_gem");
}

TEST_F(AssetAsync, StopCurAsyncLoadingLeavesAStoppedRequestSilentAndTheQueueWaiting) {
  start();
  lua(R"(
    CAssetManager.LoadResAsync("ui/login/loginview.png", track("stopped"))
    CAssetManager.LoadResAsync("ui/panel/a.prefab", track("waiting"))
    CAssetManager.StopCurAsyncLoading()
  )");
  // The picture's bundle has no dependencies, so the stop hits the request itself; these frames
  // would reveal a late answer or a start of the waiting request.
  frames(20);
  EXPECT_EQ(seen(), "");
  EXPECT_TRUE(CAssetManager::state().m_bIsLoading) << "only ClearAsyncLoadingTask lowers the flag";
  EXPECT_EQ(CAssetManager::state().m_listLoadData.size(), 1u);
}

TEST_F(AssetAsync, HostCodeRunsTheRequestRoutineForAType) {
  start();
  Object* got = nullptr;
  bool called = false;
  // The routine is started directly on the manager's component, without the queue. Its callback
  // writes to locals of this test, so the wait below has to see it run.
  CAssetManager::state().m_assetManager.get()->StartCoroutine(
      CAssetManager::GetAssetAsync<Prefab>("UI/Panel/B.prefab", [&](Object* o) { got = o, called = true; }));
  settle([&] { return called; });
  ASSERT_TRUE(called);
  EXPECT_NE(objectCast<Prefab>(got), nullptr);
  // The mixed-case short path given above is recorded as the full lower-case one.
  EXPECT_EQ(users("ui/panel"), Users{B});
}

}  // namespace
}  // namespace korva::test
