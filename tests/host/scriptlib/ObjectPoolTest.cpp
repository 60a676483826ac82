/*
 * Checks that object pools hand released objects out again, newest first, and keep their counts in
 * step. The pool tests compare the returned shared pointers to tell a reused object from a new
 * one, and a log listener counts the errors raised by releasing an object twice. The list pool
 * test adds that a released list is emptied but keeps its storage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "host/scriptlib/ListPool.h"
#include "host/scriptlib/ObjectPool.h"

namespace korva::host {
namespace {

// Counts the pool's repeated-release errors in the engine log.
struct RepeatLog {
  int count = 0;
  int id;
  RepeatLog() {
    // The message is compared in full, so the count stays 0 if the pool's wording changes. The
    // listener captures this, which is why the destructor must unsubscribe it.
    id = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Error &&
          m == "Internal error. Trying to destroy object that is already released to pool.")
        ++count;
    });
  }
  ~RepeatLog() { Log::unsubscribe(id); }
};

TEST(ObjectPool, CountsAndReusesObjectsLastInFirstOut) {
  ObjectPool<std::string> pool;
  auto first = pool.Get();
  EXPECT_EQ(pool.CountAll(), 1);
  EXPECT_EQ(pool.CountActive(), 1);
  EXPECT_EQ(pool.CountInactive(), 0);
  pool.Release(first);
  EXPECT_EQ(pool.CountActive(), 0);
  EXPECT_EQ(pool.CountInactive(), 1);
  EXPECT_EQ(pool.Get(), first);
  EXPECT_EQ(pool.CountAll(), 1);

  auto second = pool.Get();
  pool.Release(first);
  pool.Release(second);
  // second was released last, so it comes out first.
  EXPECT_EQ(pool.Get(), second);
  EXPECT_EQ(pool.Get(), first);
  pool.SetCountAll(10);
  // The active count is derived: 10 in all minus 0 waiting in the pool.
  EXPECT_EQ(pool.CountActive(), 10);
}

TEST(ObjectPool, HooksRunOnGetAndRelease) {
  std::vector<std::string> log;
  // The release hook sets the value to 7, so the later "get 7" proves that the hook's change stays
  // on the object and that the same object returns.
  ObjectPool<int> pool([&](int& v) { log.push_back("get " + std::to_string(v)); },
                       [&](int& v) { log.push_back("release " + std::to_string(v)), v = 7; });
  auto a = pool.Get();
  pool.Release(a);
  pool.Get();
  EXPECT_EQ(log, (std::vector<std::string>{"get 0", "release 0", "get 7"}));
}

TEST(ObjectPool, RepeatedReleaseIsLoggedAndNeverHandsOneObjectToTwoHolders) {
  RepeatLog repeats;
  ObjectPool<int> pool;
  auto a = pool.Get(), b = pool.Get();
  pool.Release(a);
  pool.Release(a);  // twice in a row
  EXPECT_EQ(repeats.count, 1);
  pool.Release(b);
  pool.Release(a);  // again, with another release in between
  EXPECT_EQ(repeats.count, 2);
  EXPECT_EQ(pool.CountInactive(), 2);
  // The pool holds a and b once each despite four releases, so the third Get has to create an
  // object.
  auto x = pool.Get(), y = pool.Get(), z = pool.Get();
  EXPECT_NE(x, y);
  EXPECT_NE(z, x);
  EXPECT_NE(z, y);
  pool.Release(x);  // handed out again, so releasing it is fine
  EXPECT_EQ(repeats.count, 2);
}

TEST(ObjectPool, ForeignObjectsAreAccepted) {
  ObjectPool<int> pool;
  auto foreign = std::make_shared<int>(5);
  pool.Release(foreign);
  EXPECT_EQ(pool.CountAll(), 0);
  // The pool created 0 objects but holds 1, and 0 - 1 gives -1.
  EXPECT_EQ(pool.CountActive(), -1);
  EXPECT_EQ(pool.Get(), foreign);
}

TEST(ListPool, HandsOutEmptyListsThatKeepTheirStorage) {
  auto list = ListPool<int>::Get();
  list->assign({1, 2, 3});
  auto capacity = list->capacity();
  auto* storage = list->data();
  ListPool<int>::Release(list);
  EXPECT_TRUE(list->empty());  // cleared at once
  auto again = ListPool<int>::Get();
  EXPECT_EQ(again, list);
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(again->capacity(), capacity);
  again->push_back(4);
  // One element fits the kept capacity, so push_back does not reallocate and the data pointer
  // stays the same.
  EXPECT_EQ(again->data(), storage);
  ListPool<int>::Release(again);
}

}  // namespace
}  // namespace korva::host
