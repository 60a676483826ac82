// Registration: statics, methods, properties, fields, inheritance, overloads, defaults, constructors,
// enumerations, nested names and global functions, with the error texts scripts see.
#include <optional>

#include "binding/Class.h"
#include "engine/core/ObjectStore.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// Binds a few small C++ types to a fresh script state and runs short Lua chunks against them,
// comparing results and error texts. SetUp adds the registrations to the state the base fixture
// has started, and the tests then feed chunks through expectCases, EXPECT_LUA or runLua. Some
// registered lambdas capture the fixture, so its shared and square fields are state that scripts
// and C++ both see. TearDown closes the state before it clears the object store. The enum's values
// leave 2 to 4 unused, and the conversion tests rely on that gap.
enum class Mode { Debug = 0, Release = 1, Profile = 5 };

class Counter {
 public:
  // Goes up in every constructor, the copy constructor included, and down in the destructor, so it
  // gives the number of live instances. The declared copy constructor suppresses an implicit move,
  // so moved values are counted too. A new constructor must also increment it, or the ownership
  // test drifts.
  static inline int alive = 0;
  Counter() { ++alive; }
  explicit Counter(int start) : value(start) { ++alive; }
  Counter(const Counter& o) : value(o.value) { ++alive; }
  ~Counter() { --alive; }
  int value = 0;
  bool done = false;
  Mode mode = Mode::Debug;
  int Add(int n) { return value += n; }
  bool isDone() const { return done; }
  double progress() const { return value / 10.0; }
  // Truncates toward zero: 0.5 stores 5 and reads back as 0.5, but 0.57 would store 5 and also
  // read back as 0.5.
  void setProgress(double p) { value = int(p * 10); }
};

class Shape : public Object {
  KORVA_OBJECT(Shape, Object)
 public:
  // Virtual on purpose for the tests: the property is registered on Shape through &Shape::kind,
  // and a call through that pointer still reaches Square's override.
  virtual std::string kind() const { return "shape"; }
  // Calls the virtual kind(), so the one registration on Shape yields "square:sq" for a Square
  // named sq.
  std::string Describe() const { return kind() + ":" + name(); }
  int sides = 0;
};

class Square : public Shape {
  KORVA_OBJECT(Square, Shape)
 public:
  std::string kind() const override { return "square"; }
};

struct Inner {
  int id = 7;
};

class ClassTest : public LuaTest {
 protected:
  // The base SetUp must run first because it creates the state that every registration below
  // dereferences.
  void SetUp() override {
    LuaTest::SetUp();
    // Both constructors answer to Counter.New and are told apart by their arguments; New(1, 2)
    // fits neither and fails. Members given a getter but no setter, such as isDone, reject
    // assignment from scripts.
    beginClass<Counter>(*state, "Counter")
        .constructor<>()
        .constructor<int>()
        .method("Add", &Counter::Add)
        .field("value", &Counter::value)
        .fieldReadOnly("mode", &Counter::mode)
        .property("isDone", &Counter::isDone)
        .property("progress", &Counter::progress, &Counter::setProgress)
        .function("Alive", [] { return Counter::alive; })
        .constant("Limit", 99)
        .staticProperty(
            "Shared", [this] { return shared; }, [this](int v) { shared = v; });
    // Registers name on the base type alone; the inheritance test reads it from a Square, two
    // levels down.
    beginClass<Object>(*state, "Object").property("name", [](Object* o) { return o->name(); });
    beginClass<Shape, Object>(*state, "Shape")
        .method("Describe", &Shape::Describe)
        .property("kind", &Shape::kind)
        .field("sides", &Shape::sides)
        .function("KindOf", [](const Shape& s) { return s.kind(); })
        .function("Make", [](std::string name) {
          // The lambda hands a raw pointer to the script and deletes nothing; the object store is
          // cleared in TearDown.
          auto* s = ObjectStore::create<Shape>();
          s->setName(std::move(name));
          return s;
        });
    // Takes the derived type, so the tests can check that a plain Shape is refused where a Square
    // is required.
    beginClass<Square, Shape>(*state, "Square").function("Sides", [](Square* s) { return s ? 4 : 0; });
    beginClass<Inner>(*state, "Shape.Inner").constructor<>().field("id", &Inner::id);
    beginEnum<Mode>(*state, "Mode")
        .value("Debug", Mode::Debug)
        .value("Release", Mode::Release)
        .value("Profile", Mode::Profile);

    // Six Pick overloads cover the choice by count and by type. A Square fits both the Shape* and
    // the Square* version, and the test expects 'square' although Shape* is registered first, so
    // the closer type has to win over registration order.
    beginClass<Tools>(*state, "Tools")
        .function("Pick", [](int) { return std::string("int"); })
        .function("Pick", [](std::string_view) { return std::string("string"); })
        .function("Pick", [](int, int) { return std::string("int,int"); })
        .function("Pick", [](Vector3) { return std::string("vector"); })
        .function("Pick", [](Shape*) { return std::string("shape"); })
        .function("Pick", [](Square*) { return std::string("square"); })
        .function(
            "Greet",
            [](std::string who, std::string greeting, int times) {
              std::string out;
              // Runs times rounds: 'ann', 'hi', 2 gives "hi ann;hi ann;". Zero or a negative count
              // gives an empty string.
              for (int i = 0; i < times; ++i) out += greeting + " " + who + ";";
              return out;
            },
            Defaults{std::string("hello"), 1})
        .function("Maybe", [](std::optional<int> v) { return v ? *v : -1; })
        .function("ModeName",
                  [](Mode m) {
                    // Whatever is neither Debug nor Release is reported as Profile. A number
                    // without a registered value, such as 7, must be stopped by the argument
                    // conversion, or it would be named Profile here.
                    return m == Mode::Debug ? "Debug" : m == Mode::Release ? "Release" : "Profile";
                  })
        .function("ModeOf", [](int v) { return Mode(v); })
        .function("Square", [this] { return square; })
        .function("Destroy", [](Object* o) { Object::DestroyImmediate(o); });
    // Registered without a class, so its error texts carry the bare name Twice.
    function(*state, "Twice", [](double x) { return 2 * x; });
    // Created after the lambda that returns it was registered. That works because the lambda
    // captures the fixture and reads the field when called, not when registered.
    square = ObjectStore::create<Square>();
    square->setName("sq");
  }
  // The state goes first, so handles still held by Lua are released while the store's objects
  // exist. After the ownership test the state is already null, and the second reset in the base
  // does nothing.
  void TearDown() override {
    LuaTest::TearDown();
    ObjectStore::clear();
  }
  // Empty type that gives the free-standing lambdas a table name. SetUp can use it before this
  // line because member function bodies see the complete class.
  struct Tools {};
  int shared = 0;
  Square* square = nullptr;
};

TEST_F(ClassTest, StaticMembersMethodsAndProperties) {
  // The cases share one state, so globals and static properties set by one case remain for the
  // next; the Counter objects are locals of their own chunk. Example: New(5) followed by Add(2)
  // returns 7 and leaves value at 7.
  expectCases({
      {"local c = Counter.New(5); assert(c:Add(2) == 7 and c.value == 7)", ""},
      {"local c = Counter.New(); c.value = 3; assert(c:Add(1) == 4)", ""},
      {"local c = Counter.New(); c.progress = 0.5; assert(c.value == 5 and c.progress == 0.5)", ""},
      {"local c = Counter.New(); assert(c.isDone == false and c.mode == Mode.Debug)", ""},
      {"assert(Counter.Limit == 99); Counter.Shared = 4; assert(Counter.Shared == 4)", ""},
      {"assert(Counter.Add(Counter.New(1), 1) == 2)", ""},
      {"assert(Twice(21) == 42)", ""},
      {"local c = Counter.New(); assert(c.nothing == nil)", ""},
      {"local c = Counter.New(); c.isDone = true", "property 'isDone' is read-only: Counter.isDone"},
      {"local c = Counter.New(); c.mode = Mode.Release", "property 'mode' is read-only: Counter.mode"},
      {"Counter.Limit = 1", "property 'Limit' is read-only: Counter.Limit"},
      {"local c = Counter.New(); c.extra = 1", "field or property 'extra' does not exist: Counter"},
      {"local c = Counter.New(); c:Add('x')", "invalid arguments to method: Counter.Add"},
      {"local c = Counter.New(); c.Add(5)", "invalid arguments to method: Counter.Add"},
      {"local c = Counter.New(); c.value = 'x'", "invalid arguments to method: Counter.value"},
      {"Counter.New(1, 2)", "invalid arguments to method: Counter.New"},
      {"Twice()", "invalid arguments to method: Twice"},
  });
  // The script's assignment to Counter.Shared went through the setter lambda into this fixture
  // field.
  EXPECT_EQ(shared, 4);
  // The error points at the script line that made the bad call.
  EXPECT_EQ(runLua("\nlocal c = Counter.New()\nc:Add({})"),
            "test:3: invalid arguments to method: Counter.Add (argument 1: number expected, got table)");
  EXPECT_EQ(runLua("local c = Counter.New()\n\nc.isDone = 1"),
            "test:3: property 'isDone' is read-only: Counter.isDone");
}

TEST_F(ClassTest, WrongArgumentsSayWhichArgumentAndWhatWasExpected) {
  // The object is not counted as an argument: in c:Add('x') the string is argument 1. With
  // c.Add(5) the 5 lands in the object's place, which gives the hint about ':'. KindOf is a plain
  // function, so there the wrong Counter is reported as argument 1.
  expectCases({
      {"local c = Counter.New(); c:Add('x')", "Counter.Add (argument 1: number expected, got string)"},
      {"local c = Counter.New(); c:Add()", "Counter.Add (argument 1: number expected, got nothing)"},
      {"local c = Counter.New(); c.Add(5)",
       "Counter.Add (the object is missing: call the method with ':' (obj:Add(...)), not '.')"},
      {"Counter.Add(Tools.Square(), 1)", "Counter.Add (the object: Counter expected, got Square)"},
      {"Shape.KindOf(Counter.New())", "Shape.KindOf (argument 1: Shape expected, got Counter)"},
      {"Twice('a')", "Twice (argument 1: number expected, got string)"},
      {"Tools.Pick({})", "Tools.Pick (1 argument given; expected one of (number), (string), (number, number), "
                         "(Vector3), (Shape), (Square))"},
  });
}

TEST_F(ClassTest, EqualityTextAndLuaOwnership) {
  // Compared against a starting value and not zero, because the counter is static and shared by
  // the tests in this process.
  const int before = Counter::alive;
  // Two counters with equal values still compare unequal, so equality is by identity. Both locals
  // are set to nil before the full collections; otherwise they would still be reachable and their
  // destructors could not have run by the next check.
  EXPECT_LUA(R"lua(
    local a, b = Counter.New(1), Counter.New(1)
    assert(a == a and a ~= b)
    assert(tostring(a):find("^Counter: "))
    local sq = Tools.Square()
    assert(tostring(sq) == "sq (Square)")
    a, b = nil, nil
    collectgarbage(); collectgarbage()
  )lua");
  EXPECT_EQ(Counter::alive, before);
  // A global keeps the counter reachable after the chunk ends, so just closing the state can
  // release it.
  EXPECT_LUA("held = Counter.New(3)");
  EXPECT_EQ(Counter::alive, before + 1);
  state.reset();  // closing the state frees what Lua owns
  EXPECT_EQ(Counter::alive, before);
}

TEST_F(ClassTest, InheritanceOffersBaseMembersAndPassesDerivedHandles) {
  // Handles convert from derived to base but not back: KindOf accepts a Square, while Square.Sides
  // refuses the Shape from Make. KindOf takes a reference, so nil is refused as well.
  // Square.Describe is found although Describe is registered on Shape alone.
  expectCases({
      {"local sq = Tools.Square(); assert(sq:Describe() == 'square:sq' and sq.kind == 'square')", ""},
      {"local sq = Tools.Square(); sq.sides = 4; assert(sq.sides == 4 and sq.name == 'sq')", ""},
      {"assert(Shape.KindOf(Tools.Square()) == 'square')", ""},
      {"assert(Square.Describe(Tools.Square()) == 'square:sq')", ""},
      {"assert(Square.Sides(Tools.Square()) == 4)", ""},
      {"Square.Sides(Shape.Make('plain'))", "invalid arguments to method: Square.Sides"},
      {"Shape.KindOf(Counter.New())", "invalid arguments to method: Shape.KindOf"},
      {"Shape.KindOf(nil)", "invalid arguments to method: Shape.KindOf"},
      {"assert(Shape.Inner.New().id == 7)", ""},
  });
}

TEST_F(ClassTest, OverloadsChooseByCountAndType) {
  // One number and two numbers reach different overloads by count; a number, a string, a vector
  // and a handle are separated by type. A boolean matches no overload, and three arguments exceed
  // the longest one.
  expectCases({
      {"assert(Tools.Pick(1) == 'int')", ""},
      {"assert(Tools.Pick('a') == 'string')", ""},
      {"assert(Tools.Pick(1, 2) == 'int,int')", ""},
      {"assert(Tools.Pick(Vector3.New(1, 2, 3)) == 'vector')", ""},
      {"assert(Tools.Pick(Shape.Make('s')) == 'shape')", ""},
      {"assert(Tools.Pick(Tools.Square()) == 'square')", ""},
      {"Tools.Pick(true)", "invalid arguments to method: Tools.Pick"},
      {"Tools.Pick(1, 2, 3)", "invalid arguments to method: Tools.Pick"},
  });
}

TEST_F(ClassTest, TrailingOptionalArguments) {
  // The two defaults belong to the last two parameters, so who stays required and Greet() fails. A
  // nil in the middle counts as omitted: ('ann', nil, 2) uses "hello" twice. A missing optional
  // arrives empty, which Maybe turns into -1.
  expectCases({
      {"assert(Tools.Greet('ann') == 'hello ann;')", ""},
      {"assert(Tools.Greet('ann', 'hi') == 'hi ann;')", ""},
      {"assert(Tools.Greet('ann', 'hi', 2) == 'hi ann;hi ann;')", ""},
      {"assert(Tools.Greet('ann', nil, 2) == 'hello ann;hello ann;')", ""},
      {"assert(Tools.Maybe() == -1 and Tools.Maybe(3) == 3)", ""},
      {"Tools.Greet()", "invalid arguments to method: Tools.Greet"},
  });
}

TEST_F(ClassTest, EnumerationsConvertBothWays) {
  // Each enum value has one script object, so rawequal holds between Mode.Release and
  // IntToEnum(1). An enum parameter also takes a registered number, such as 5 for Profile, but not
  // a name string. ModeOf(3) runs its C++ cast and fails when the result is converted for Lua.
  expectCases({
      {"assert(Mode.Release == Mode.IntToEnum(1) and rawequal(Mode.Release, Mode.IntToEnum(1)))", ""},
      {"assert(tostring(Mode.Profile) == 'Profile' and Mode.Profile:ToInt() == 5)", ""},
      {"assert(Mode.Release.value == 1 and Mode.Release.name == 'Release')", ""},
      {"assert(Tools.ModeName(Mode.Release) == 'Release' and Tools.ModeName(5) == 'Profile')", ""},
      {"assert(rawequal(Tools.ModeOf(5), Mode.Profile))", ""},
      {"Tools.ModeName(7)", "Failed to convert 7 to enumeration 'Mode': no such value"},
      {"Mode.IntToEnum(2)", "Failed to convert 2 to enumeration 'Mode': no such value"},
      {"Tools.ModeOf(3)", "Failed to convert 3 to enumeration 'Mode': no such value"},
      {"Tools.ModeName('Debug')", "invalid arguments to method: Tools.ModeName"},
  });
}

}  // namespace
}  // namespace korva::binding::test
