/*
 * Checks how a notify center maps keys to ordered lists of callbacks, and how the static
 * NotifySystem passes values of mixed kinds through one shared center. The tests register
 * callbacks that append to a local log or counter, send a value to a key, and compare the log with
 * the expected calls. Several tests change registrations while a send is running, and the expected
 * logs show that such a change only takes effect on the next send. Callback equality gets a test
 * of its own, because removal relies on it. The NotifySystem test clears the shared center at its
 * end, since its listener refers to local variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scriptlib/NotifyCenter.h"
#include "host/scriptlib/NotifySystem.h"

namespace korva::host {
namespace {

using Center = NotifyCenter<int, int>;
using Callback = Center::Callback;

// Records which callbacks ran, in order.
struct Calls {
  std::vector<std::string> log;
  // The callback keeps a pointer to this Calls, so the Calls must outlive each send that can reach
  // it. Name and value are joined into one entry: "A" sent 1 logs "A1".
  Callback make(std::string name) {
    return Callback([this, name](const int& v) { log.push_back(name + std::to_string(v)); });
  }
};

TEST(NotifyCenter, DispatchesInRegistrationOrderAndRemovesLastOccurrence) {
  Center center;
  Calls calls;
  // The callbacks are kept in variables because two separate make calls give unequal callbacks;
  // only a copy of a itself can later remove a.
  Callback a = calls.make("A"), b = calls.make("B");
  center.Register(7, a);
  center.Register(7, b);
  center.Register(7, a);
  center.Register(8, calls.make("C"));
  center.Send(7, 1);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"A1", "B1", "A1"}));
  // Count counts keys, not callbacks: four registrations under keys 7 and 8 give 2.
  EXPECT_EQ(center.Count(), 2);

  center.RemoveNotify(7, a);  // leaves A, B
  calls.log.clear();
  center.Send(7, 2);
  // Removing the first A instead of the last would leave B, A and log "B2", "A2".
  EXPECT_EQ(calls.log, (std::vector<std::string>{"A2", "B2"}));

  center.RemoveNotify(7, a);  // leaves B
  // This callback equals none in the list, so B stays registered.
  center.RemoveNotify(7, calls.make("never registered"));
  calls.log.clear();
  center.Send(7, 3);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"B3"}));

  // Taking out the last callback also drops key 7, which leaves key 8 as the only one counted.
  center.RemoveNotify(7, b);
  EXPECT_FALSE(center.HasRegister(7));
  EXPECT_EQ(center.Count(), 1);

  center.Send(99, 0);  // no entry: nothing happens
  center.RemoveCommand(99);
  center.RemoveNotify(99, a);
  EXPECT_EQ(center.Count(), 1);
}

TEST(NotifyCenter, HasRegisterLooksOnlyAtTheKey) {
  Center center;
  Calls calls;
  center.Register(1, calls.make("A"));
  // The callback "C" was never registered under key 1, yet the answer is true.
  EXPECT_TRUE(center.HasRegister(1, calls.make("C")));
  EXPECT_FALSE(center.HasRegister(2, calls.make("C")));
}

TEST(NotifyCenter, ChangesDuringSendAffectLaterSendsOnly) {
  Center center;
  std::vector<std::string> log;
  Callback late([&](const int&) { log.push_back("late"); });
  // Declared before it is assigned, so that the lambda can capture it by reference and name itself
  // in RemoveNotify. The reference is read only when the callback runs, after the assignment.
  Callback self;
  self = Callback([&](const int&) {
    log.push_back("self");
    center.RemoveNotify(1, self);
    center.Register(1, late);
  });
  center.Register(1, self);
  center.Register(1, Callback([&](const int&) { log.push_back("after"); }));

  center.Send(1, 0);
  // The running send keeps to the callbacks present when it began: "after" is not skipped although
  // an earlier element was removed, and "late" is not yet called.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "after"}));
  log.clear();
  center.Send(1, 0);
  // The second send sees both changes: self is gone, and late was appended behind the callback
  // that was already there.
  EXPECT_EQ(log, (std::vector<std::string>{"after", "late"}));
}

TEST(NotifyCenter, ARunningSendStillCallsWhatItsCallbacksRemove) {
  Center center;
  std::vector<std::string> log;
  Callback second([&](const int&) { log.push_back("second"); });
  center.Register(1, Callback([&](const int&) {
                    log.push_back("first");
                    center.RemoveNotify(1, second);
                  }));
  center.Register(1, second);
  center.Send(1, 0);
  // The first callback removes second before its turn comes, but this send still reaches it; only
  // the next send leaves it out.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  log.clear();
  center.Send(1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

// Many removals (past the point where the list closes up its gaps) against a plain list as the model.
TEST(NotifyCenter, LongRunsOfRemovalsKeepOrderAndLastOccurrence) {
  Center center;
  std::vector<int> called;
  std::vector<Callback> kinds;
  // Each callback copies its own k but shares the called vector, so the send at the end writes
  // down the kinds in list order.
  for (int k = 0; k < 5; ++k) kinds.push_back(Callback([&called, k](const int&) { called.push_back(k); }));
  std::vector<int> model;
  // Fills the list with the pattern 0 1 2 3 4 repeated, 40 callbacks of each kind.
  for (int i = 0; i < 200; ++i) {
    center.Register(1, kinds[i % 5]);
    model.push_back(i % 5);
  }
  for (int i = 0; i < 170; ++i) {
    // The removed kind runs through 0, 3, 1, 4, 2 and repeats, so gaps appear at scattered places
    // instead of only at the end of the list.
    int k = (i * 3) % 5;
    center.RemoveNotify(1, kinds[k]);
    auto last = std::find(model.rbegin(), model.rend(), k);
    // The base of a reverse iterator points one past its element, so stepping once more before
    // taking base gives the forward iterator of the last match, which erase needs.
    if (last != model.rend()) model.erase(std::next(last).base());
    // Appends at i = 0, 40, 80, 120 and 160, so that additions also meet a list that has gaps. At
    // the end 200 - 170 + 5 = 35 callbacks remain.
    if (i % 40 == 0) {
      center.Register(1, kinds[4]);
      model.push_back(4);
    }
  }
  center.Send(1, 0);
  EXPECT_EQ(called, model);
}

TEST(NotifyCenter, ErrorInCallbackEndsSendAndReachesSender) {
  Center center;
  std::vector<std::string> log;
  center.Register(1, Callback([&](const int&) { log.push_back("first"); }));
  center.Register(1, Callback([&](const int&) { throw std::runtime_error("boom"); }));
  center.Register(1, Callback([&](const int&) { log.push_back("never"); }));
  EXPECT_THROW(center.Send(1, 0), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  // The exception ends only the send; the key and its callbacks stay registered.
  EXPECT_TRUE(center.HasRegister(1));
}

TEST(NotifyCenter, RemoveCommandAndRemoveAll) {
  Center center;
  Calls calls;
  // Three callbacks under one key, so that RemoveCommand has a whole list to drop in one call.
  for (int i = 0; i < 3; ++i) center.Register(5, calls.make("A"));
  center.Register(6, calls.make("B"));
  center.RemoveCommand(5);
  center.Send(5, 0);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(center.Count(), 1);
  center.RemoveAll();
  EXPECT_EQ(center.Count(), 0);
}

TEST(NotifyCenter, EmptyCallbackCreatesAnEntryWithoutCallbacks) {
  Center center;
  Calls calls;
  center.Register(3, Callback{});
  EXPECT_TRUE(center.HasRegister(3));
  EXPECT_EQ(center.Count(), 1);
  center.Send(3, 0);  // must not fail

  center.Register(3, calls.make("A"));
  // The nullptr converts to an empty callback, like the one registered above.
  center.Register(3, nullptr);  // appending nothing keeps the list
  center.Send(3, 1);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"A1"}));

  center.Register(4, Callback{});
  center.RemoveNotify(4, Callback{});  // empty function: stops at once
  EXPECT_TRUE(center.HasRegister(4));
  center.RemoveNotify(4, calls.make("other"));  // no key maps to an empty list after a removal
  EXPECT_FALSE(center.HasRegister(4));
}

struct Listener {
  std::vector<int> got;
  void onValue(const int& v) { got.push_back(v); }
  // Stores the negated value, so the contents of got tell which of the two methods ran.
  void onOther(const int& v) { got.push_back(-v); }
};
void freeListener(const int&) {}
void otherFreeListener(const int&) {}

TEST(NotifyCenter, CallbacksAreEqualWhenTargetAndFunctionAre) {
  Listener x, y;
  int luaFunction = 0, otherLuaFunction = 0, table = 0;
  // Builds a callback with an explicit identity, the pair of target and function pointer. The
  // integers above only lend their addresses; their values are not used.
  auto script = [](const void* target, const void* fn) { return Callback([](const int&) {}, {target, fn}); };
  Callback lambda([](const int&) {});
  struct Case {
    const char* what;
    Callback a, b;
    bool equal;
  } cases[] = {
      {"same method, same object", Callback::bind<&Listener::onValue>(&x),
       Callback::bind<&Listener::onValue>(&x), true},
      {"same method, other object", Callback::bind<&Listener::onValue>(&x),
       Callback::bind<&Listener::onValue>(&y), false},
      {"other method, same object", Callback::bind<&Listener::onValue>(&x),
       Callback::bind<&Listener::onOther>(&x), false},
      {"same free function", Callback::bind<&freeListener>(), Callback::bind<&freeListener>(), true},
      {"other free function", Callback::bind<&freeListener>(), Callback::bind<&otherFreeListener>(), false},
      {"copies of one lambda callback", lambda, lambda, true},
      {"two callbacks from equal lambdas", Callback([](const int&) {}), Callback([](const int&) {}), false},
      {"two wrappers of one script function", script(nullptr, &luaFunction), script(nullptr, &luaFunction),
       true},
      {"two script functions", script(nullptr, &luaFunction), script(nullptr, &otherLuaFunction), false},
      {"script function, plain and method-style", script(nullptr, &luaFunction), script(&table, &luaFunction),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a == c.b, c.equal);
  }

  // Removal finds a callback by equality, not by the object that was registered.
  Center center;
  center.Register(1, Callback::bind<&Listener::onValue>(&x));
  center.Register(1, Callback::bind<&Listener::onOther>(&x));
  center.RemoveNotify(1, Callback::bind<&Listener::onValue>(&x));
  center.Send(1, 4);
  // Sending 4 yields -4, so onOther is the one that stayed and onValue was removed through a newly
  // bound callback.
  EXPECT_EQ(x.got, (std::vector<int>{-4}));
}

TEST(NotifyCenter, WorksForTextAndObjectIdentityKeys) {
  NotifyCenter<std::string, std::string> byName;
  std::string got;
  byName.Register("hello", NotifyCallback<std::string>([&](const std::string& v) { got += v; }));
  // The key is put together at run time, so it has to match by its text and not by the address of
  // a literal.
  byName.Send(std::string("hel") + "lo", "!");
  byName.Send("other", "?");
  EXPECT_EQ(got, "!");

  Listener a, b;
  NotifyCenter<const Listener*, int> byObject;
  byObject.Register(&a, NotifyCallback<int>::bind<&Listener::onValue>(&a));
  byObject.Register(&b, NotifyCallback<int>::bind<&Listener::onValue>(&b));
  // Both listeners hold equal contents at this point; only their addresses tell the keys apart.
  byObject.Send(&b, 9);
  EXPECT_TRUE(a.got.empty());
  EXPECT_EQ(b.got, (std::vector<int>{9}));

  auto keys = byObject.Keys();  // live: reflects the removal below
  EXPECT_EQ(keys.size(), 2u);
  byObject.RemoveCommand(&a);
  // The view was taken while two keys existed, but walking it now yields only the key that is
  // left.
  std::vector<const Listener*> seen(keys.begin(), keys.end());
  EXPECT_EQ(seen, (std::vector<const Listener*>{&b}));
}

TEST(NotifySystem, DeliversValuesOfAnyKindUntouched) {
  struct Record : NotifyValue::Object {
    int id = 42;
  };
  auto record = std::make_shared<const Record>();
  std::vector<NotifyValue> got;
  NotifySystem::Listener listener([&](const NotifyValue& v) { got.push_back(v); });
  NotifySystem::Listening(5, listener);
  // Sending without a value still calls the listener, with an empty value.
  NotifySystem::Send(5);
  NotifySystem::Send(5, 1.5);
  NotifySystem::Send(5, "text");
  NotifySystem::Send(5, record);
  // Key 6 has no listener, so got stays at four values.
  NotifySystem::Send(6, true);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[0].isEmpty());
  EXPECT_EQ(*got[1].get<double>(), 1.5);
  EXPECT_EQ(*got[2].get<std::string>(), "text");
  // The pointer comes back typed as the base class but refers to the same object, so the record
  // was not copied on its way.
  EXPECT_EQ(got[3].get<std::shared_ptr<const NotifyValue::Object>>()->get(), record.get());

  EXPECT_TRUE(NotifySystem::HasListening(5));
  NotifySystem::RemoveListening(5, listener);
  EXPECT_FALSE(NotifySystem::HasListening(5));
  NotifySystem::Listening(5, listener);
  NotifySystem::Listening(7, listener);
  NotifySystem::RemoveMessage(5);
  // Key 5 was dropped with its listener, which leaves key 7.
  EXPECT_EQ(NotifySystem::notifyCenter().Count(), 1);
  NotifySystem::RemoveAll();
  EXPECT_EQ(NotifySystem::notifyCenter().Count(), 0);
}

}  // namespace
}  // namespace korva::host
