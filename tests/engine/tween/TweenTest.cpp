// Tweens on the real frame loop: easing values, loops, callbacks, kills, targets and sequences.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

class TweenTest : public EngineTest {
 public:
  // Plays `seconds` of frames a quarter second long (frames longer than a third are cut short).
  void play(double seconds) { frames(int(seconds * 4 + 0.5), 0.25); }
};

TEST(EaseTest, KnownPoints) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},         {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},         {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},     {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},       {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},      {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},    {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},       {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InCirc, 0.5f, 0.1339746f},     {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},    {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},    {Ease::InOutBounce, 0.25f, 0.1171875f},
      {Ease::InElastic, 0.5f, -0.0156250f}, {Ease::OutElastic, 0.5f, 1.015625f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, 1e-5) << easeName(c.ease) << " at " << c.t;
  // Every curve starts at 0 and ends at 1, also when asked outside 0..1.
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    EXPECT_EQ(evaluateEase(Ease(e), 0), 0) << easeName(Ease(e));
    EXPECT_EQ(evaluateEase(Ease(e), 1), 1) << easeName(Ease(e));
    EXPECT_EQ(evaluateEase(Ease(e), 1.5f), 1) << easeName(Ease(e));
  }
}

TEST_F(TweenTest, FloatTweenFollowsEaseAndCompletesOnce) {
  float value = 10;
  int updates = 0, completes = 0, kills = 0;
  auto t = Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 20.f, 1.f);
  t->SetEase(Ease::InQuad).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  frames(1, 0.25);  // the first frame only takes the start state
  EXPECT_FLOAT_EQ(value, 10);
  frames(2, 0.25);  // 0.5 s in
  EXPECT_FLOAT_EQ(value, 12.5f);
  frames(3, 0.25);  // past the end: clamps to the end value
  EXPECT_FLOAT_EQ(value, 20);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(updates, 5);
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, DelayReadsStartValueWhenItStarts) {
  double value = 0;
  auto t = Tweens::To<double>([&] { return value; }, [&](double v) { value = v; }, 100.0, 1.f);
  t->SetDelay(0.5f);
  frames(1, 0.25);
  value = 50;  // changed during the delay: the tween starts from here
  frames(2, 0.25);
  EXPECT_DOUBLE_EQ(value, 50);
  frames(2, 0.25);
  EXPECT_DOUBLE_EQ(value, 75);
}

TEST_F(TweenTest, LoopKinds) {
  struct Case {
    LoopType type;
    std::vector<int> expected;  // value every 0.5 s over three 1 s loops (a new loop shows at its first instant)
  };
  const Case cases[] = {
      {LoopType::Restart, {5, 0, 5, 0, 5, 10, 10}},
      {LoopType::Yoyo, {5, 10, 5, 0, 5, 10, 10}},
      {LoopType::Incremental, {5, 10, 15, 20, 25, 30, 30}},
  };
  for (const Case& c : cases) {
    int value = 0;
    int steps = 0;
    auto t = Tweens::To<int>([&] { return value; }, [&](int v) { value = v; }, 10, 1.f);
    t->SetLoops(3, c.type).OnStepComplete([&] { ++steps; });
    frames(1, 0.25);  // start
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
      play(0.5);
      seen.push_back(value);
    }
    EXPECT_EQ(seen, c.expected) << int(c.type);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(t->IsActive());
  }
}

TEST_F(TweenTest, OtherValueKinds) {
  std::string text = "";
  Rect rect{0, 0, 10, 10};
  unsigned count = 10;
  Quaternion turn = Quaternion::identity();
  Tweens::To<std::string>([&] { return text; }, [&](std::string v) { text = std::move(v); }, "hello", 1.f);
  Tweens::To<Rect>([&] { return rect; }, [&](Rect v) { rect = v; }, {10, 20, 30, 40}, 1.f);
  Tweens::To<unsigned>([&] { return count; }, [&](unsigned v) { count = v; }, 0u, 1.f);  // counting down
  Tweens::To<Quaternion>([&] { return turn; }, [&](Quaternion v) { turn = v; }, Quaternion::Euler({0, 90, 0}), 1.f);
  frames(1, 0.25);
  play(0.5);
  EXPECT_EQ(text, "hel");  // 2.5 of 5 characters, rounded
  EXPECT_EQ(rect, (Rect{5, 10, 20, 25}));
  EXPECT_EQ(count, 5u);
  EXPECT_NEAR(turn.eulerAngles().y, 45, 1e-3);
  play(0.5);
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(count, 0u);
}

TEST_F(TweenTest, InfiniteYoyoKeepsGoing) {
  float value = 0;
  auto t = Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 1.f, 1.f);
  t->SetLoops(-1, LoopType::Yoyo);
  frames(1, 0.25);
  frames(40, 0.25);  // ten seconds: an even number of loops, so back at the start
  EXPECT_NEAR(value, 0, 1e-6);
  frames(2, 0.25);
  EXPECT_NEAR(value, 0.5, 1e-6);
  EXPECT_TRUE(t->IsPlaying());
  EXPECT_EQ(t->Duration(), -1);
}

TEST_F(TweenTest, UnscaledTimeIgnoresTimeScale) {
  float scaled = 0, unscaled = 0;
  Tweens::To<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1.f, 1.f);
  Tweens::To<float>([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.f, 1.f)->SetUpdate(true);
  Time::setTimeScale(0.5);
  frames(3, 0.25);
  EXPECT_FLOAT_EQ(scaled, 0.25f);
  EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, KillByTargetSkipsCompletionUnlessAsked) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  float x = 0, y = 0, z = 0;
  std::vector<std::string> log;
  auto make = [&](float& v, GameObject* target, std::string name) {
    Tweens::To<float>([&v] { return v; }, [&v](float n) { v = n; }, 1.f, 1.f)
        ->SetTarget(target)
        .OnComplete([&log, name] { log.push_back(name + " complete"); })
        .OnKill([&log, name] { log.push_back(name + " kill"); });
  };
  make(x, a, "x");
  make(y, a, "y");
  make(z, b, "z");
  frames(2, 0.25);
  EXPECT_EQ(TweenRunner::Kill(a), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"x kill", "y kill"}));
  EXPECT_FLOAT_EQ(x, 0.25f);  // left where it was
  EXPECT_EQ(TweenRunner::Kill(b, true), 1);
  EXPECT_FLOAT_EQ(z, 1);  // jumped to the end
  EXPECT_EQ(log.back(), "z kill");
  EXPECT_EQ(log[2], "z complete");
  frames(4, 0.25);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_EQ(TweenRunner::count(), 0);
}

TEST_F(TweenTest, DestroyedTargetStopsTheTween) {
  GameObject* go = GameObject::Create("mover");
  Transform* tr = go->transform();
  bool completed = false;
  auto t = Tweens::Move(tr, {10, 0, 0}, 1.f);
  t->OnComplete([&] { completed = true; });
  frames(3, 0.25);
  EXPECT_FLOAT_EQ(tr->position().x, 5);
  Object::Destroy(go);
  frames(1, 0.25);  // destroyed at the end of this frame
  frames(4, 0.25);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, TransformShortcuts) {
  GameObject* go = GameObject::Create("t");
  Transform* tr = go->transform();
  Tweens::Scale(tr, {3, 3, 3}, 1.f);
  Tweens::Rotate(tr, {0, 0, 90}, 1.f);
  frames(1, 0.25);  // start
  play(0.5);
  EXPECT_FLOAT_EQ(tr->localScale().x, 2);
  EXPECT_NEAR(tr->eulerAngles().z, 45, 1e-3);
  play(0.5);
  EXPECT_NEAR(tr->eulerAngles().z, 90, 1e-3);

  // Through every angle: 0 to 360 passes 180 half way instead of not turning at all.
  GameObject* spinner = GameObject::Create("s");
  Tweens::Rotate(spinner->transform(), {0, 0, 360}, 1.f, RotateMode::FastBeyond360);
  frames(1, 0.25);  // start
  play(0.5);
  EXPECT_NEAR(spinner->transform()->eulerAngles().z, 180, 1e-3);

  GameObject* ui = GameObject::Create("ui", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(ui->transform());
  Tweens::AnchorPos(rt, {100, 50}, 1.f);
  frames(1, 0.25);  // start
  play(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 50);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 25);
}

TEST_F(TweenTest, SequencePlacesTweensAndCallbacks) {
  float a = 0, b = 0, c = 0;
  std::vector<std::string> log;
  auto seq = Tweens::MakeSequence();
  seq->Append(Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f))
      .Join(Tweens::To<float>([&] { return b; }, [&](float v) { b = v; }, 2.f, 2.f))
      .AppendCallback([&] { log.push_back("after b"); })
      .Append(Tweens::To<float>([&] { return c; }, [&](float v) { c = v; }, 1.f, 1.f))
      .InsertCallback(0.5f, [&] { log.push_back("half"); });
  seq->OnComplete([&] { log.push_back("done"); });
  EXPECT_FLOAT_EQ(seq->Duration(), 3);
  frames(1, 0.25);  // start
  play(0.5);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"half"}));
  play(1.5);  // 2 s: a and b done, c not begun
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(b, 2);
  EXPECT_NEAR(c, 0, 1e-6);
  EXPECT_EQ(log.back(), "after b");
  play(0.5);
  EXPECT_FLOAT_EQ(c, 0.5f);
  play(1.0);
  EXPECT_FLOAT_EQ(c, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"half", "after b", "done"}));
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, SequenceKilledByTargetKillsItsTweens) {
  GameObject* owner = GameObject::Create("owner");
  float a = 0;
  bool childKilled = false;
  auto child = Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f);
  child->OnKill([&] { childKilled = true; });
  auto seq = Tweens::MakeSequence();
  seq->Append(child).SetTarget(owner);
  frames(2, 0.25);
  TweenRunner::Kill(owner);
  EXPECT_TRUE(childKilled);
  frames(4, 0.25);
  EXPECT_FLOAT_EQ(a, 0.25f);
}

TEST_F(TweenTest, ThrowingCallbackStopsOnlyItsTween) {
  float a = 0, b = 0;
  Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f)->OnUpdate([] {
    throw std::runtime_error("boom");
  });
  Tweens::To<float>([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f);
  frames(5, 0.25);
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 1);
}

// Plain value tweens run on the running list's own quick pass; one with an update callback runs through
// Tween::advance. Twins, one on each path, given the same settings and the same calls, must agree to the
// bit every frame: across loop ends, pauses, jumps, a changed curve, time scale and a destroyed target.
TEST_F(TweenTest, QuickAndGeneralPathsAgree) {
  struct Case {
    Ease ease;
    int loops;
    LoopType type;
    bool unscaled, targeted;
  };
  const Case cases[] = {
      {Ease::OutQuad, -1, LoopType::Restart, false, false},
      {Ease::InOutElastic, 5, LoopType::Yoyo, false, true},
      {Ease::OutBounce, 4, LoopType::Incremental, true, false},
      {Ease::Linear, 3, LoopType::Yoyo, true, true},
  };
  Time::setTimeScale(0.5);
  for (const Case& c : cases) {
    GameObject* holder = GameObject::Create("holder");
    float quick = 0, general = 0;
    Vector3 quick3, general3;
    std::vector<TweenPtr> twins;
    auto settle = [&](Tween& t) {
      t.SetEase(c.ease).SetLoops(c.loops, c.type).SetUpdate(c.unscaled).SetDelay(0.15f);
      if (c.targeted) t.SetTarget(holder);
    };
    for (float* v : {&quick, &general})
      twins.push_back(Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 5.f, 0.7f));
    for (Vector3* v : {&quick3, &general3})
      twins.push_back(Tweens::To<Vector3>([v] { return *v; }, [v](Vector3 x) { *v = x; }, {1, 2, 3}, 0.7f));
    for (const TweenPtr& t : twins) settle(*t);
    twins[1]->OnUpdate([] {});
    twins[3]->OnUpdate([] {});
    for (int frame = 0; frame < 80; ++frame) {
      for (const TweenPtr& t : twins) {
        if (frame == 12) t->Pause();
        if (frame == 16) t->Play();
        if (frame == 20) t->Goto(1.9f);
        if (frame == 28) t->SetEase(Ease::InOutCubic);
      }
      if (frame == 60 && c.targeted) Object::Destroy(holder);
      frames(1, 0.1);
      ASSERT_EQ(quick, general) << easeName(c.ease) << " frame " << frame;
      ASSERT_EQ(quick3, general3) << easeName(c.ease) << " frame " << frame;
      for (int k : {0, 2}) {
        ASSERT_EQ(twins[k]->Elapsed(), twins[k + 1]->Elapsed()) << easeName(c.ease) << " frame " << frame;
        ASSERT_EQ(twins[k]->CompletedLoops(), twins[k + 1]->CompletedLoops());
        ASSERT_EQ(twins[k]->IsActive(), twins[k + 1]->IsActive()) << easeName(c.ease) << " frame " << frame;
      }
      // Plain tweens playing inside a loop are on the quick pass (what this test is about).
      if (frame == 10) {
        EXPECT_EQ(TweenRunner::quickCount(), 2) << easeName(c.ease);
      }
    }
    if (c.targeted) {
      EXPECT_FALSE(twins[0]->IsActive());
    }
    TweenRunner::KillAll();
    if (!c.targeted) Object::Destroy(holder);
  }
  Time::setTimeScale(1);
}

// Setters run during the pass and may change tweens before and after their own in the list, start
// tweens (growing the list under the pass) or throw.
TEST_F(TweenTest, SettersThatChangeTweensDuringThePass) {
  std::vector<float> v(5, -1);
  std::vector<int> kills(5, 0);
  std::vector<TweenPtr> t(5);
  std::vector<float> started(100, -1);
  int frame = 0;
  for (int i = 0; i < 5; ++i) {
    t[size_t(i)] = Tweens::To<float>([] { return 0.f; },
                                     [&, i](float x) {
                                       v[size_t(i)] = x;
                                       if (i != 2) return;
                                       if (frame == 2) {
                                         t[0]->Kill();   // already set this frame
                                         t[3]->Kill();   // not yet
                                         t[4]->Pause();  // not yet
                                         for (float& s : started)
                                           Tweens::To<float>([] { return 0.f; }, [&s](float y) { s = y; }, 1.f, 1.f);
                                       }
                                       if (frame == 4) throw std::runtime_error("setter failed");
                                     },
                                     1.f, 1.f);
    t[size_t(i)]->OnKill([&kills, i] { ++kills[size_t(i)]; });
  }
  for (frame = 1; frame <= 6; ++frame) frames(1, 0.25);  // frame 1 only takes the start values
  EXPECT_EQ(v, (std::vector<float>{0.25f, 1, 0.75f, 0, 0}));
  EXPECT_EQ(kills, (std::vector<int>{1, 1, 1, 1, 0}));  // the second by completing
  EXPECT_TRUE(t[4]->IsActive());
  EXPECT_EQ(t[4]->Elapsed(), 0);  // paused before its turn on the frame it would first have moved
  for (float s : started) ASSERT_EQ(s, 0.75f);  // started on frame 2, moving from frame 4
  EXPECT_EQ(TweenRunner::count(), 101);
}

// Two tweens that drive the same value: the later one wins, whatever their curves or paths; completions
// fire in the order the tweens were made, each right after its last value.
TEST_F(TweenTest, SettersAndCompletionsRunInCreationOrder) {
  std::vector<int> log;
  const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::OutQuad, Ease::Linear, Ease::InSine, Ease::Linear};
  for (int i = 0; i < 6; ++i) {
    auto t = Tweens::To<float>([] { return 0.f; }, [&log, i](float) { log.push_back(i); }, 1.f, 0.5f);
    t->SetEase(eases[i]);
    if (i % 2 == 0) t->OnComplete([&log, i] { log.push_back(100 + i); });
  }
  frames(1, 0.25);  // start
  log.clear();
  frames(1, 0.25);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  log.clear();
  frames(1, 0.25);
  EXPECT_EQ(log, (std::vector<int>{0, 100, 1, 2, 102, 3, 4, 104, 5}));
}

}  // namespace
}  // namespace korva::test
