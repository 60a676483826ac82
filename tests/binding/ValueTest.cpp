// Values at the boundary: strings and bytes, numbers, sequences, list handles, value types and engine
// objects (identity, destroyed objects, the null test).
#include <cstdint>

#include "binding/Class.h"
#include "engine/core/ObjectStore.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// Engine object with a counter that Lua can reach in two ways, through the method Hit and as the
// field hits, so a change made one way can be checked the other way. Hit increments before
// returning: the first call gives 1.
class Probe : public Object {
  KORVA_OBJECT(Probe, Object)
 public:
  int hits = 0;
  int Hit() { return ++hits; }
};

// The lambdas registered in SetUp capture this and read shared and probe when Lua calls them, not
// when they are registered. That is why both members can be filled in after the registration
// block. They must still be set before the first script runs.
class ValueTest : public LuaTest {
 protected:
  // Carries no data and is not instantiated here; it gives the free functions below a table in Lua
  // to live in, so scripts write Echo.Str(s).
  struct Echo {};
  void SetUp() override {
    LuaTest::SetUp();
    beginClass<Probe>(*state, "Probe").method("Hit", &Probe::Hit).field("hits", &Probe::hits);
    // The name given here ends the out-of-range message that HostListIsTheSameObject compares, so
    // renaming the list breaks that test.
    beginList<int>(*state, "IntList");
    beginClass<Echo>(*state, "Echo")
        .function("Str", [](const std::string& s) { return s; })
        .function("Len", [](std::string_view s) { return s.size(); })
        .function("Bytes",
                  [](std::vector<uint8_t> b) {
                    // Inverting each byte shows that the data really passed through the C++
                    // vector: 0, 1, 255 become 255, 254, 0. A plain echo could not tell this from
                    // a string handed back untouched.
                    for (auto& x : b) x = uint8_t(255 - x);
                    return b;
                  })
        .function("I64", [](int64_t v) { return v; })
        .function("U32", [](uint32_t v) { return v; })
        .function("Int", [](int v) { return v; })
        .function("Range",
                  [](int n) {
                    std::vector<int> v;
                    // Values are ten times their index, so a shifted or zero-based conversion
                    // shows up: Range(3) is 10, 20, 30. With n below 1 the loop does not run and
                    // the result is empty.
                    for (int i = 1; i <= n; ++i) v.push_back(i * 10);
                    return v;
                  })
        .function("Names",
                  [] {
                    return std::vector<std::string>{"a", "b"};
                  })
        .function("Sum",
                  [](const std::vector<double>& v) {
                    double s = 0;
                    for (double x : v) s += x;
                    return s;
                  })
        .function("SumInts",
                  [](const std::vector<int>& v) {
                    int s = 0;
                    for (int x : v) s += x;
                    return s;
                  })
        .function("Shared", [this] { return shared; })
        .function("V2", [](Vector2 v) { return v; })
        .function("V3", [](Vector3 v) { return v + Vector3(0, 1, 0); })
        .function("V4", [](Vector4 v) { return v; })
        .function("Col", [](Color c) { return c; })
        .function("Quat", [](Quaternion q) { return q; })
        .function("Rect", [](Rect r) { return r; })
        .function("Probe", [this] { return probe; })
        .function("ProbeCount", [](Probe* p) { return p ? p->hits : -1; })
        .function("Pair", [] { return std::make_tuple(1, std::string("two")); })
        .function("Kill", [this] { Object::DestroyImmediate(probe); });
    // One handle per test, which the Shared function returns on each call. The test can therefore
    // compare handles with rawequal and afterwards read the same vector from C++.
    shared = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
    probe = ObjectStore::create<Probe>();
    probe->setName("probe");
  }
  // The base teardown runs before the store is cleared, so whatever it still does with engine
  // handles happens while their objects are in the store.
  void TearDown() override {
    LuaTest::TearDown();
    ObjectStore::clear();
  }
  List<int> shared;
  // Not owned by the fixture. It can still be dereferenced after Kill:
  // DestroyedObjectsRaiseTheMissingObjectError calls isDestroyed() on it.
  Probe* probe = nullptr;
};

// Each case pairs a Lua chunk with the error it must raise; an empty string means it must succeed.
// Backslashes are doubled so that Lua, not C++, reads the escapes: the first string is four bytes,
// including a zero and a 255.
TEST_F(ValueTest, StringsAndNumbers) {
  // Fractions are cut toward zero (1.9 gives 1, -1.9 gives -1), but a value outside the
  // parameter's range is refused instead of wrapped: 2^40 for int, -1 for uint32_t, and the NaN
  // from 0/0. The 64-bit cases stay within 2^53, up to which a double holds each integer exactly.
  expectCases({
      {"local s = 'a\\0b\\255'; local r = Echo.Str(s); assert(r == s and #r == 4)", ""},
      {"assert(Echo.Len('a\\0b') == 3)", ""},
      {"assert(Echo.Bytes('\\0\\1\\255') == '\\255\\254\\0')", ""},
      {"assert(Echo.Bytes({0, 255}) == '\\255\\0')", ""},
      {"assert(Echo.Str(12) == '12')", ""},
      {"assert(Echo.I64(2^53) == 2^53 and Echo.I64(-(2^53)) == -(2^53))", ""},
      {"assert(Echo.I64(2^53 - 1) == 9007199254740991)", ""},
      {"assert(Echo.U32(4294967295) == 4294967295)", ""},
      {"assert(Echo.Int(1.9) == 1 and Echo.Int(-1.9) == -1)", ""},
      {"Echo.Int(2^40)", "invalid arguments to method: Echo.Int"},
      {"Echo.U32(-1)", "invalid arguments to method: Echo.U32"},
      {"Echo.Int(0/0)", "invalid arguments to method: Echo.Int"},
      {"assert(Echo.Int('3') == 3 and Echo.Int('0') == 0)", ""},  // numeric strings, as in Lua's library
      {"Echo.Int('x')", "invalid arguments to method: Echo.Int"},
      {"local a, b = Echo.Pair(); assert(a == 1 and b == 'two')", ""},
  });
}

// A returned vector becomes a fresh table per call, so two equal results of Range(2) still compare
// unequal by identity. In the other direction one element of the wrong type rejects the whole
// argument, as with {1, 'x'}.
TEST_F(ValueTest, SequencesAreNewTables) {
  expectCases({
      {"local t = Echo.Range(3); assert(type(t) == 'table' and #t == 3 and t[1] == 10 and t[3] == 30)", ""},
      {"assert(Echo.Range(2) ~= Echo.Range(2))", ""},
      {"local n = Echo.Names(); assert(n[1] == 'a' and n[2] == 'b')", ""},
      {"assert(Echo.Sum({1, 2, 3.5}) == 6.5 and Echo.Sum({}) == 0)", ""},
      {"Echo.Sum({1, 'x'})", "invalid arguments to method: Echo.Sum"},
  });
}

TEST_F(ValueTest, HostListIsTheSameObject) {
  // The weighted sum is 1*1 + 2*2 + 3*3 = 14. After Add(4) the list has four elements, and writing
  // index 5, one past the end, appends. SumInts takes a plain vector yet accepts the handle: 10 +
  // 2 + 3 + 4 + 5 = 24.
  EXPECT_LUA(R"lua(
    local l = Echo.Shared()
    assert(rawequal(l, Echo.Shared()) and type(l) == 'userdata')
    assert(#l == 3 and l.Count == 3 and l[1] == 1 and l[3] == 3)
    local sum = 0
    for i, v in ipairs(l) do sum = sum + i * v end
    assert(sum == 14)
    local n = 0
    for _ in pairs(l) do n = n + 1 end
    assert(n == 3)
    l[1] = 10
    l:Add(4)
    l[5] = 5
    assert(Echo.SumInts(l) == 24)
    local t = l:ToTable()
    assert(type(t) == 'table' and #t == 5)
  )lua");
  // Reads the C++ vector directly, which shows that the script's writes reached the shared storage
  // and not a copy.
  EXPECT_EQ(*shared, (std::vector<int>{10, 2, 3, 4, 5}));
  EXPECT_NE(runLua("local l = Echo.Shared(); local x = l[9]").find("index 9 out of range 1..5: IntList"),
            std::string::npos);
}

TEST_F(ValueTest, ValueTypesRoundTrip) {
  // V3 adds (0, 1, 0) in C++, so (1, 2, 3) returns as (1, 3, 3), and a Vector2 (1, 2) becomes (1,
  // 3, 0) with z filled in as 0. A plain table may omit a colour's alpha, which becomes 1, but not
  // a vector's y and z or a quaternion's w. The angle is compared with a tolerance because it went
  // through a float quaternion.
  expectCases({
      {"local v = Echo.V3(Vector3.New(1, 2, 3)); assert(getmetatable(v) == Vector3 and v == Vector3(1, 3, "
       "3))",
       ""},
      {"local v = Echo.V3(Vector2.New(1, 2)); assert(v.z == 0 and v.y == 3)", ""},
      {"local v = Echo.V2({x = 1, y = 2}); assert(getmetatable(v) == Vector2 and tostring(v) == '(1.00, "
       "2.00)')",
       ""},
      {"local v = Echo.V4(Vector4.New(1, 2, 3, 4)); assert(v.w == 4 and getmetatable(v) == Vector4)", ""},
      {"local c = Echo.Col({r = 1, g = 0.5, b = 0}); assert(c.a == 1 and c == Color.New(1, 0.5, 0, 1))", ""},
      {"local q = Echo.Quat(Quaternion.Euler(0, 90, 0)); assert(math.abs(q.eulerAngles.y - 90) < 1e-3)", ""},
      {"local r = Echo.Rect(Rect.New(1, 2, 3, 4)); assert(r.xMax == 4 and r:Contains(Vector2(2, 3)))", ""},
      {"Echo.V3({x = 1})", "invalid arguments to method: Echo.V3"},
      {"Echo.Quat({x = 0, y = 0, z = 0})", "invalid arguments to method: Echo.Quat"},
  });
}

TEST_F(ValueTest, ValueTypeArithmeticInTheBaseScript) {
  // No Echo function is involved here. Changing z.x must leave Vector3.zero intact, so the
  // constant has to yield a separate value on each access. Scaling a colour scales its alpha too.
  expectCases({
      {"assert(Vector3.New(1, 2, 3) + Vector3.one == Vector3.New(2, 3, 4))", ""},
      {"assert(Vector3.New(1, 2, 3) * 2 == 2 * Vector3.New(1, 2, 3))", ""},
      {"assert(Vector3.Cross(Vector3.right, Vector3.up) == Vector3.forward)", ""},
      {"assert(Vector3.New(3, 4, 0).magnitude == 5 and Vector3.New(0, 0, 2).normalized == Vector3.forward)",
       ""},
      {"local z = Vector3.zero; z.x = 5; assert(Vector3.zero.x == 0)", ""},
      {"assert(tostring(Vector3(1, 2, 3)) == '(1.00, 2.00, 3.00)')", ""},
      {"assert(Quaternion.Euler(0, 90, 0) * Vector3.forward == Vector3.right)", ""},
      {"assert(Quaternion.identity * Quaternion.identity == Quaternion.identity)", ""},
      {"assert(Color.red * 0.5 == Color.New(0.5, 0, 0, 0.5))", ""},
      {"assert(Vector2.Distance(Vector2(0, 0), Vector2(3, 4)) == 5)", ""},
  });
}

TEST_F(ValueTest, EngineObjectsKeepIdentity) {
  // Because both calls give the same handle, it works as a table key and Hit through a is visible
  // through b. A nil argument arrives as a null pointer, for which ProbeCount returns -1. The
  // global keep holds the handle past the end of this chunk.
  EXPECT_LUA(R"lua(
    local a, b = Echo.Probe(), Echo.Probe()
    assert(rawequal(a, b))
    local set = {[a] = true}
    assert(set[b])
    assert(a:Hit() == 1 and b.hits == 1 and Echo.ProbeCount(a) == 1)
    assert(not IsNull(a) and not a:IsNull())
    assert(IsNull(nil) and Echo.ProbeCount(nil) == -1)
    keep = a
  )lua");
  // The cache is weak: once scripts drop every reference, a new handle is made, for the same object.
  EXPECT_LUA("keep = nil; collectgarbage(); collectgarbage(); assert(Echo.Probe().hits == 1)");
}

TEST_F(ValueTest, DestroyedObjectsRaiseTheMissingObjectError) {
  // p is global so that the handle survives into the later chunks, after its object is gone.
  EXPECT_LUA("p = Echo.Probe(); Echo.Kill()");
  EXPECT_TRUE(probe->isDestroyed());
  const char* missing =
      "The object of type 'Probe' has been destroyed but you are still trying to access it.";
  // Reading, writing, calling and passing the dead handle all raise the same message, while IsNull
  // and tostring must keep working on it.
  expectCases({
      {"assert(IsNull(p) and p:IsNull() and tostring(p) == 'null')", ""},
      {"local x = p.hits", missing},
      {"p.hits = 3", missing},
      {"p:Hit()", missing},
      {"Echo.ProbeCount(p)", missing},
      {"assert(Echo.Probe() == nil or IsNull(Echo.Probe()))", ""},
  });
  EXPECT_EQ(runLua("\n\np:Hit()"), std::string("test:3: ") + missing);
}

}  // namespace
}  // namespace korva::binding::test
