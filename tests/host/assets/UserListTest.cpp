/*
 * Checks a list of distinct users that keeps entry order and whose add and remove tell whether
 * they changed anything. The second test makes sure that copied, moved and assigned lists work
 * independently of their source.
 */
#include "host/assets/UserList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::host {
namespace {

using Users = std::vector<std::string>;

TEST(UserListTest, KeepsDistinctUsersInEntryOrderThroughRemovals) {
  UserList list;
  EXPECT_TRUE(list.add("a"));
  EXPECT_TRUE(list.add("b"));
  EXPECT_TRUE(list.add("c"));
  EXPECT_FALSE(list.add("a")) << "a user already there keeps its place";
  EXPECT_EQ(Users(list), (Users{"a", "b", "c"}));
  EXPECT_TRUE(list.remove("b"));
  EXPECT_FALSE(list.remove("b"));
  EXPECT_TRUE(list.add("b"));
  EXPECT_EQ(Users(list), (Users{"a", "c", "b"})) << "a returning user goes to the end";
  EXPECT_TRUE(list.remove("a"));
  EXPECT_TRUE(list.remove("b"));
  EXPECT_TRUE(list.remove("c"));
  EXPECT_TRUE(list.empty());
}

TEST(UserListTest, CopiesAndMovesStayUsableOnTheirOwn) {
  UserList original;
  original.add("a");
  original.add("b");
  UserList copy = original;
  // From here "a" is gone from the original alone, so the copy must still find and remove its own.
  original.remove("a");
  EXPECT_TRUE(copy.contains("a"));
  EXPECT_TRUE(copy.remove("a")) << "the copy has its own index";
  EXPECT_EQ(Users(copy), Users{"b"});
  UserList moved = std::move(original);
  EXPECT_TRUE(moved.remove("b"));
  EXPECT_TRUE(moved.empty());
  moved.add("c");
  // The copy held "b" before; assignment must replace that content, not add to it.
  copy = moved;
  EXPECT_EQ(Users(copy), Users{"c"});
}

}  // namespace
}  // namespace korva::host
