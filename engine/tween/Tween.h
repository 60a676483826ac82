#pragma once
// A tween: something that changes over time (a value, a sequence of tweens), with its delay, easing,
// loops, time kind and callbacks. Tweens are shared: the running list and scripts both hold them.
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace korva {

// How a tween with several loops plays each one after the first.
enum class LoopType : unsigned char {
  Restart,      // from the start again
  Yoyo,         // backwards, then forwards, ...
  Incremental,  // forwards from where the previous loop ended
};

// How a rotation tween turns: the short way to the end rotation, or through every angle given.
enum class RotateMode : unsigned char { Fast, FastBeyond360 };

class Sequence;

class Tween {
 public:
  using Callback = std::function<void()>;
  // Applies an eased share of one loop's change to a value tween (see quickParts).
  using ShareApply = void (*)(Tween& tween, float share, int loop);
  // A float tween's setter as the running list calls it: a plain function and eight bytes it reads. A
  // small setter that copies freely (a lambda holding a pointer or a reference) sits in those bytes
  // itself, so a call reads nothing beyond the list's entry; any other is called through its
  // std::function, whose address they hold.
  struct FloatSink {
    void (*call)(const void* bytes, float value) = nullptr;
    alignas(8) unsigned char bytes[8] = {};
    explicit operator bool() const { return call != nullptr; }
    void operator()(float value) const { call(bytes, value); }
    // Whether a setter of type F can sit in the bytes: it copies and ends trivially (so the list may move
    // it as bytes) and is called as const (a copy then does what the original does).
    template <class F>
    static constexpr bool fits = std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> &&
                                 sizeof(F) <= 8 && alignof(F) <= 8 && std::is_invocable_v<const F&, float>;
    template <class F>
      requires fits<F>
    static FloatSink holding(const F& f) {
      FloatSink s;
      new (s.bytes) F(f);
      s.call = [](const void* b, float v) { (*static_cast<const F*>(b))(v); };
      return s;
    }
    // Calls the std::function, which must outlive the sink.
    static FloatSink through(const std::function<void(float)>& f) {
      FloatSink s;
      const std::function<void(float)>* held = &f;
      std::memcpy(s.bytes, &held, sizeof held);
      s.call = [](const void* b, float v) {
        const std::function<void(float)>* fn;
        std::memcpy(&fn, b, sizeof fn);
        (*fn)(v);
      };
      return s;
    }
  };
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Sets the easing curve (linear by default).
  Tween& SetEase(Ease ease);
  // Plays the tween `loops` times (-1: forever), each loop after the first as `type` says.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Waits this many seconds before the tween starts (and before it reads its start value).
  Tween& SetDelay(float seconds);
  // Advances on unscaled time (true) or on game time (false, the default).
  Tween& SetUpdate(bool unscaledTime);
  // Attaches the tween to an object: killing by that object reaches it, and it stops when the object
  // is destroyed.
  Tween& SetTarget(Object* target);
  // Makes the end value relative to the start value.
  Tween& SetRelative(bool relative = true);
  // Called after every change of the value.
  Tween& OnUpdate(Callback fn);
  // Called after each loop but the last.
  Tween& OnStepComplete(Callback fn);
  // Called once when the last loop ends.
  Tween& OnComplete(Callback fn);
  // Called once when the tween goes away: killed, completed, or its target destroyed.
  Tween& OnKill(Callback fn);

  // Ends the tween; with complete it first jumps to the end and runs its completion.
  void Kill(bool complete = false);
  // Jumps to the end (of the last loop) and completes; nothing for infinite loops.
  void Complete();
  // Stops advancing until Play.
  void Pause();
  // Advances again after Pause.
  void Play();
  // Starts again from the beginning, delay included.
  void Restart();
  // Moves to a time (seconds from the start, loops included, delay excluded) and applies the value there.
  void Goto(float seconds);

  // False once killed or completed.
  bool IsActive() const { return !m_killed; }
  // True while active, not paused and not complete.
  bool IsPlaying() const { return !m_killed && !m_paused && !m_complete; }
  bool IsComplete() const { return m_complete; }
  // Length of one loop, or of all loops (-1 for infinite loops) when includeLoops.
  float Duration(bool includeLoops = true) const;
  // Seconds played, without the delay; within the current loop unless includeLoops.
  float Elapsed(bool includeLoops = true) const;
  float Delay() const { return m_delay; }
  int Loops() const { return m_loops; }
  int CompletedLoops() const { return m_completedLoops; }
  Object* target() const { return m_extras ? m_extras->target.get() : nullptr; }
  bool hasTarget() const { return m_hasTarget; }
  bool unscaled() const { return m_unscaled; }
  bool inSequence() const { return m_inSequence; }

  // Advances by dt seconds (the running list calls it); false once the tween is done and leaves the list.
  bool advance(double dt);

 protected:
  // What the running list needs to advance a value tween in a tight loop of its own: the function that
  // applies an eased share (0..1, may overshoot) of one loop's change, playing loop number `loop` (what
  // render does after easing); for a float tween with a setter also its two ends and the setter, which
  // the list blends and calls itself. Other tweens (sequences) give nothing.
  struct QuickParts {
    ShareApply apply = nullptr;
    FloatSink setFloat;
    float from = 0, to = 0;
  };
  virtual QuickParts quickParts() const { return {}; }

  explicit Tween(float duration) : m_duration(duration < 0 ? 0 : duration) {}
  // Reads start values, the first time the tween leaves its delay.
  virtual void begin() {}
  // Applies the state at `t` of one loop (0..1, before easing), playing loop number `loop`.
  virtual void render(float t, int loop) = 0;
  // Kills whatever a sequence holds.
  virtual void killChildren() {}
  void setDuration(float d) {
    m_duration = d;
    m_loopStart = -1;
  }
  Ease ease() const { return m_ease; }
  LoopType loopType() const { return m_loopType; }
  bool relative() const { return m_relative; }

  // Takes the tween off the running list's quick pass (its time comes back here) before anything changes
  // it; nothing when it is not on it.
  void settle() {
    if (m_quick >= 0) leaveQuick();
  }

 private:
  friend class Sequence;
  friend class TweenRunner;
  void leaveQuick();
  double elapsedNow() const;
  // Where a time of play (delay not counted) falls: its loop (from 0) and the progress in it, 0..1; `end`
  // once it reaches the end of the last loop, where the time is held.
  struct Position {
    double elapsed = 0;
    int loop = 0;
    float t = 1;
    bool end = false;
  };
  Position locate(double elapsed) const;
  // Takes up the loop of a position: its direction and the window of the quick path.
  void enterLoop(const Position& p);
  // Places the tween at `elapsed` seconds of play (delay not counted), firing callbacks on the way.
  void place(double elapsed);
  // Moves into the next loop as place does, for the running list's quick pass, when nothing is called on
  // the way (no callbacks) and it lands inside a loop: the caller applies the value at `p`. False, with
  // nothing done, otherwise.
  bool passLoop(double elapsed, Position& p);
  void finish();
  // Callbacks are shared so that one running can replace itself (or end its tween) safely.
  using Shared = std::shared_ptr<const Callback>;
  struct Extras;
  void fire(Shared Extras::*which);
  bool targetGone() const { return m_hasTarget && !m_extras->target; }

  // What a frame on the general path reads sits in the first bytes (a tween on the running list's quick
  // pass is read there instead, and its time is kept there); callbacks and the target live apart, made
  // only when set.
  float m_duration = 0;
  float m_delay = 0;
  float m_delayLeft = 0;
  float m_inverse = 0;  // 1 / duration, for the loop being played
  int m_loops = 1;
  int m_completedLoops = 0;
  LoopType m_loopType = LoopType::Restart;
  Ease m_ease = Ease::Linear;
  bool m_unscaled = false;
  bool m_relative = false;
  bool m_hasTarget = false;
  bool m_begun = false;
  bool m_paused = false;
  bool m_complete = false;
  bool m_killed = false;
  bool m_backwards = false;   // the loop being played runs backwards (yoyo)
  bool m_inSequence = false;  // owned by a sequence, which places it
  int m_quick = -1;  // its slot in the running list's quick pass, which then holds its current time
  double m_elapsed = 0;
  double m_loopStart = -1;  // the start of the loop being played (-1: none)
  struct Extras {
    Shared onUpdate, onStep, onComplete, onKill;
    Ref<Object> target;
  };
  std::unique_ptr<Extras> m_extras;
  Extras& extras() {
    if (!m_extras) m_extras = std::make_unique<Extras>();
    return *m_extras;
  }
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace korva
