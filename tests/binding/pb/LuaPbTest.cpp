// Drives the "pb" module from Lua and checks its wire format against protoc's own encoder and decoder.

#include "binding/pb/LuaPb.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVA_SOURCE_DIR) / "tests/binding/pb/fixtures";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Helpers every Lua snippet may use.
constexpr const char* kPrelude = R"lua(
-- Asserts that every key of want is in got with an equal value, recursively. A decimal string in want
-- stands for a 64-bit value, which decode returns as a number.
function contains(want, got, path)
  path = path or "value"
  if type(want) == "table" then
    assert(type(got) == "table", path .. ": expected a table, got " .. tostring(got))
    for k, v in pairs(want) do
      local value = got[k]
      if value == nil and type(k) == "string" and tonumber(k) then value = got[tonumber(k)] end
      contains(v, value, path .. "." .. tostring(k))
    end
  elseif type(want) == "string" and type(got) == "number" then
    assert(tonumber(want) == got, path .. ": expected " .. want .. ", got " .. tostring(got))
  else
    assert(want == got, path .. ": expected " .. tostring(want) .. ", got " .. tostring(got))
  end
end

-- Asserts that fn raises an error whose message starts with prefix and contains part.
function raises(prefix, part, fn, ...)
  local ok, message = pcall(fn, ...)
  assert(not ok, "expected an error containing: " .. part)
  message = tostring(message)
  assert(message:sub(1, #prefix) == prefix, "unexpected error: " .. message)
  assert(message:find(part, 1, true), "error lacks '" .. part .. "': " .. message)
end

-- The wire varint of a non-negative integer.
function varint(n)
  local bytes = {}
  repeat
    local low = n % 128
    n = (n - low) / 128
    bytes[#bytes + 1] = string.char(n > 0 and low + 128 or low)
  until n == 0
  return table.concat(bytes)
end
)lua";

class LuaPb : public ::testing::Test {
 protected:
  // Compiles the fixture schema into descriptor sets once per test program.
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("korva-pb-test-" + std::to_string(getpid()));
    fs::create_directories(s_dir);
    const std::string include = "protoc -I" + quoted(kFixtures) + " ";
    ASSERT_EQ(
        std::system((include + "--include_imports -o " + quoted(s_dir / "test.pb") + " test.proto").c_str()),
        0);
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "test_only.pb") + " test.proto").c_str()), 0);
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "common.pb") + " common.proto").c_str()), 0);
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "legacy.pb") + " legacy.proto").c_str()), 0);
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(s_dir, ignored);
  }

  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_pb(L);
    lua_setglobal(L, "pb");
    setGlobal("SCHEMA", readFile(s_dir / "test.pb"));
    setGlobal("TEST_ONLY", readFile(s_dir / "test_only.pb"));
    setGlobal("COMMON", readFile(s_dir / "common.pb"));
    setGlobal("LEGACY", readFile(s_dir / "legacy.pb"));
    ASSERT_EQ(run(kPrelude), "");
  }

  void TearDown() override { lua_close(L); }

  void setGlobal(const char* name, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
  }

  // Runs a Lua chunk; returns "" or its error with a traceback. A string the chunk returns goes to *result.
  std::string run(const std::string& code, std::string* result = nullptr) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    const int handler = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, handler) != 0) {
      error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error is not a string)";
    } else if (result != nullptr) {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      *result = text ? std::string(text, length) : std::string("(no string returned)");
    }
    lua_settop(L, handler - 1);
    return error;
  }

  // Runs protoc on a fixture file with the given mode ("encode" or "decode") and input.
  static std::string protoc(const char* mode, const char* type, const char* proto, const std::string& input) {
    static int calls = 0;
    const fs::path in = s_dir / ("in" + std::to_string(calls));
    const fs::path out = s_dir / ("out" + std::to_string(calls++));
    writeFile(in, input);
    const std::string command = "protoc -I" + quoted(kFixtures) + " --" + mode + "=" + type + " " + proto +
                                " < " + quoted(in) + " > " + quoted(out);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(out);
  }

  static fs::path s_dir;
  lua_State* L = nullptr;
};

fs::path LuaPb::s_dir;

// A message as a Lua table and as protoc's text format.
struct WireCase {
  const char* type;
  const char* proto;
  const char* table;
  const char* text;
};

const WireCase kWireCases[] = {
    {"korva.test.Scalars", "test.proto",
     R"({i32 = -5, i64 = -1234567890123, u32 = 4000000000, u64 = "1234567890123456", s32 = -7, s64 = -8,
         f32 = 4294967295, f64 = 1, sf32 = -9, sf64 = -10, fl = 1.5, db = -0.25, ok = true,
         str = "h\195\169llo\0!", raw = "\0\1\255\0", color = "GREEN", maybe = 0})",
     "i32: -5\ni64: -1234567890123\nu32: 4000000000\nu64: 1234567890123456\ns32: -7\ns64: -8\n"
     "f32: 4294967295\nf64: 1\nsf32: -9\nsf64: -10\nfl: 1.5\ndb: -0.25\nok: true\n"
     "str: \"h\\303\\251llo\\000!\"\nraw: \"\\000\\001\\377\\000\"\ncolor: GREEN\nmaybe: 0\n"},
    // Proto3 default values are not written.
    {"korva.test.Scalars", "test.proto", R"({i32 = 0, str = "", ok = false, color = "COLOR_NONE", raw = ""})",
     ""},
    {"korva.test.Player", "test.proto",
     R"({name = "bob", pos = {x = 1, y = -2}, items = {{name = "a", count = 3}, {name = "b"}},
         scores = {5, -1, 0}, tags = {"x", ""}, colors = {"RED", "BLUE"}, stats = {hp = 10, mp = 0},
         slots = {[4] = {name = "s", count = 1}}, names = {[-5] = "minus", ["900719925474099"] = "big"},
         flags = {[true] = "RED", [false] = "BLUE"}, title = "king", blobs = {"\0", "", "a\0b"}})",
     "name: \"bob\"\npos {\n  x: 1\n  y: -2\n}\nitems {\n  name: \"a\"\n  count: 3\n}\nitems {\n  name: "
     "\"b\"\n}\n"
     "scores: 5\nscores: -1\nscores: 0\ntags: \"x\"\ntags: \"\"\ncolors: RED\ncolors: BLUE\n"
     "stats {\n  key: \"hp\"\n  value: 10\n}\nstats {\n  key: \"mp\"\n  value: 0\n}\n"
     "slots {\n  key: 4\n  value {\n    name: \"s\"\n    count: 1\n  }\n}\n"
     "names {\n  key: -5\n  value: \"minus\"\n}\nnames {\n  key: 900719925474099\n  value: \"big\"\n}\n"
     "flags {\n  key: false\n  value: BLUE\n}\nflags {\n  key: true\n  value: RED\n}\n"
     "title: \"king\"\nblobs: \"\\000\"\nblobs: \"\"\nblobs: \"a\\000b\"\n"},
    {"korva.test.Player", "test.proto",
     R"({bonus = {name = "gem"}, friend = {name = "ann", friend = {gold = 7}}})",
     "bonus {\n  name: \"gem\"\n}\nfriend {\n  name: \"ann\"\n  friend {\n    gold: 7\n  }\n}\n"},
    // An empty nested message is still present.
    {"korva.test.Player", "test.proto", R"({pos = {}, gold = 0})", "pos {\n}\ngold: 0\n"},
    {"korva.test.Lists", "test.proto",
     R"({i64 = {-1, "123456789012345"}, u32 = {0, 4294967295}, u64 = {7}, s64 = {-3, 3}, f32 = {9},
         sf64 = {-4}, fl = {0.5, -2}, db = {1e300, 0.125}, ok = {true, false, true}})",
     "i64: -1\ni64: 123456789012345\nu32: 0\nu32: 4294967295\nu64: 7\ns64: -3\ns64: 3\nf32: 9\nsf64: -4\n"
     "fl: 0.5\nfl: -2\ndb: 1e+300\ndb: 0.125\nok: true\nok: false\nok: true\n"},
    {"korva.legacy.Config", "legacy.proto", R"({id = "x", level = 7, mode = "HARD", values = {1, 2, 3}})",
     "id: \"x\"\nlevel: 7\nmode: HARD\nvalues: 1\nvalues: 2\nvalues: 3\n"},
};

// Our bytes decode with protoc to the expected text; protoc's bytes decode to the table, and that table
// encodes back to the same message.
TEST_F(LuaPb, MatchesProtocBothWays) {
  ASSERT_EQ(run("assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))"), "");
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.table);
    const std::string type = std::string("'") + c.type + "'";
    std::string ours;
    ASSERT_EQ(run("return pb.encode(" + type + ", " + c.table + ")", &ours), "");
    EXPECT_EQ(protoc("decode", c.type, c.proto, ours), c.text);

    setGlobal("WIRE", protoc("encode", c.type, c.proto, c.text));
    std::string again;
    ASSERT_EQ(run("local got = pb.decode(" + type + ", WIRE) contains(" + c.table +
                      ", got) return pb.encode(" + type + ", got)",
                  &again),
              "");
    EXPECT_EQ(protoc("decode", c.type, c.proto, again), c.text);
  }
}

TEST_F(LuaPb, SixtyFourBitLimitsAndPrecision) {
  ASSERT_EQ(run("assert(pb.load(SCHEMA))"), "");
  std::string bytes;
  ASSERT_EQ(run(R"(return pb.encode("korva.test.Scalars", {i64 = "-9223372036854775808",
      u64 = "18446744073709551615", s64 = "9223372036854775807", f64 = 2^53, sf64 = -2^63}))",
                &bytes),
            "");
  EXPECT_EQ(protoc("decode", "korva.test.Scalars", "test.proto", bytes),
            "i64: -9223372036854775808\nu64: 18446744073709551615\ns64: 9223372036854775807\n"
            "f64: 9007199254740992\nsf64: -9223372036854775808\n");

  // Decode gives doubles: 2^53 + 1 comes back rounded to 2^53.
  setGlobal("WIRE", protoc("encode", "korva.test.Scalars", "test.proto", "i64: 9007199254740993\nu64: 3\n"));
  EXPECT_EQ(run(R"(
    local got = pb.decode("korva.test.Scalars", WIRE)
    assert(got.i64 == 2^53, string.format("%.17g", got.i64))
    assert(got.u64 == 3 and type(got.u64) == "number")
  )"),
            "");
}

TEST_F(LuaPb, DecodeFillsFieldsWithoutPresenceOnly) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    local s = pb.decode("korva.test.Scalars", "")
    for _, name in ipairs({"i32", "i64", "u32", "u64", "s32", "s64", "f32", "f64", "sf32", "sf64", "fl", "db"}) do
      assert(s[name] == 0, name)
    end
    assert(s.ok == false and s.str == "" and s.raw == "" and s.color == "COLOR_NONE")
    assert(s.maybe == nil)
    assert(pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars", {maybe = 0})).maybe == 0)

    local p = pb.decode("korva.test.Player", "")
    assert(p.pos == nil and p.friend == nil)
    assert(p.gold == nil and p.title == nil and p.bonus == nil)
    for _, name in ipairs({"items", "scores", "tags", "colors", "stats", "slots", "names", "flags", "blobs"}) do
      assert(type(p[name]) == "table" and next(p[name]) == nil, name)
    end

    -- Proto2 singular fields are nil unless set, even with a declared default.
    local c = pb.decode("korva.legacy.Config", pb.encode("korva.legacy.Config", {id = "a"}))
    assert(c.id == "a" and c.level == nil and c.mode == nil and #c.values == 0)
  )"),
            "");
}

TEST_F(LuaPb, EnumsOneofsAndMaps) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    -- Names and numbers both encode; undeclared numbers of an open enum come back as numbers.
    local p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {colors = {"RED", 2, 9},
        flags = {[true] = 3}}))
    assert(p.colors[1] == "RED" and p.colors[2] == "GREEN" and p.colors[3] == 9)
    assert(p.flags[true] == "BLUE")
    assert(pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars", {color = 42})).color == 42)
    assert(pb.decode("korva.legacy.Config", pb.encode("korva.legacy.Config", {id = "", mode = 1})).mode == "EASY")

    -- The last oneof member on the wire is the active one; the others stay nil.
    local both = pb.encode("korva.test.Player", {title = "x"}) .. pb.encode("korva.test.Player", {gold = 5})
    local o = pb.decode("korva.test.Player", both)
    assert(o.gold == 5 and o.title == nil and o.bonus == nil)

    -- A repeated map key keeps the last value; a message-valued entry without a value is an empty message.
    local entries = pb.encode("korva.test.Player", {stats = {hp = 1}}) .. pb.encode("korva.test.Player", {stats = {hp = 2}})
    assert(pb.decode("korva.test.Player", entries).stats.hp == 2)
    local bare = pb.decode("korva.test.Player", "\66\2\8\4")  -- slots entry with key 4 only
    assert(bare.slots[4].name == "" and bare.slots[4].count == 0)

    -- Type names may start with a dot.
    assert(pb.encode(".korva.test.Player", {name = "n"}) == pb.encode("korva.test.Player", {name = "n"}))
    assert(pb.decode(".korva.test.Player", pb.encode("korva.test.Player", {name = "n"})).name == "n")
  )"),
            "");
}

// Equal tables encode to equal bytes, whatever order their map keys were inserted in.
TEST_F(LuaPb, EncodeIsDeterministic) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local up, down = {}, {}
    for i = 1, 200 do up["k" .. i] = i end
    for i = 200, 1, -1 do down["k" .. i] = i end
    assert(pb.encode("korva.test.Player", {stats = up}) == pb.encode("korva.test.Player", {stats = down}))
  )"),
            "");
}

TEST_F(LuaPb, EncodeErrorsNameTheField) {
  ASSERT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    cycle = {} cycle.friend = cycle
  )"),
            "");
  struct Case {
    const char* type;
    const char* table;
    const char* error;
  };
  const Case cases[] = {
      {"korva.test.Player", "{nmae = 'x'}", "unknown field 'nmae' in message 'korva.test.Player'"},
      {"korva.test.Player", "{pos = {z = 1}}", "unknown field 'pos.z' in message 'korva.common.Point'"},
      {"korva.test.Player", "{[1] = 2}",
       "a key of type number names no field of message 'korva.test.Player'"},
      {"korva.test.Player", "{name = 5}", "field 'name' expects a string, got number"},
      {"korva.test.Player", "{pos = 5}", "field 'pos' expects a table (korva.common.Point), got number"},
      {"korva.test.Player", "{scores = {1, 'x'}}", "field 'scores[2]' expects a number (int32), got string"},
      {"korva.test.Player", "{scores = 5}",
       "field 'scores' expects a sequence of a number (int32), got number"},
      {"korva.test.Player", "{scores = {1, x = 2}}",
       "field 'scores' expects a sequence, got a table with other keys"},
      {"korva.test.Player", "{items = {{}, {count = 1.5}}}",
       "field 'items[2].count' expects an integer, got 1.5"},
      {"korva.test.Player", "{stats = {[1] = 1}}", "field 'stats[1]': key expects a string, got number"},
      {"korva.test.Player", "{stats = {hp = 'x'}}", "field 'stats[hp]' expects a number (int32), got string"},
      {"korva.test.Player", "{stats = 1}", "field 'stats' expects a table (map), got number"},
      {"korva.test.Player", "{slots = {[1] = {nope = 1}}}",
       "unknown field 'slots[1].nope' in message 'korva.test.Item'"},
      {"korva.test.Player", "{gold = 1, title = 'x'}", "(both in oneof 'reward')"},
      {"korva.test.Player", "cycle", "messages are nested more than 100 deep"},
      {"korva.test.Scalars", "{i32 = 2^31}", "field 'i32' value 2147483648 is out of range for int32"},
      {"korva.test.Scalars", "{u32 = -1}", "field 'u32' value -1 is out of range for uint32"},
      {"korva.test.Scalars", "{sf64 = 2^63}",
       "field 'sf64' value 9.2233720368548e+18 is out of range for sfixed64"},
      {"korva.test.Scalars", "{u64 = '-1'}", "field 'u64' value -1 is out of range for uint64"},
      {"korva.test.Scalars", "{i64 = '99999999999999999999'}",
       "value 99999999999999999999 is out of range for int64"},
      {"korva.test.Scalars", "{i64 = '12x'}", "field 'i64' expects a decimal integer, got '12x'"},
      {"korva.test.Scalars", "{i64 = ''}", "field 'i64' expects a decimal integer, got ''"},
      {"korva.test.Scalars", "{i32 = '5'}", "field 'i32' expects a number (int32), got string"},
      {"korva.test.Scalars", "{s32 = 0/0}", "field 's32' expects an integer, got"},
      {"korva.test.Scalars", "{fl = 1e39}", "field 'fl' value 1e+39 is out of range for float"},
      {"korva.test.Scalars", "{db = '1'}", "field 'db' expects a number (double), got string"},
      {"korva.test.Scalars", "{ok = 1}", "field 'ok' expects a boolean, got number"},
      {"korva.test.Scalars", "{str = '\\255'}", "field 'str' expects valid UTF-8"},
      {"korva.test.Scalars", "{raw = {}}", "field 'raw' expects a string (bytes), got table"},
      {"korva.test.Scalars", "{color = 'PINK'}",
       "field 'color' has no value 'PINK' in enum korva.common.Color"},
      {"korva.test.Scalars", "{color = true}",
       "field 'color' expects a name or number of enum korva.common.Color, got boolean"},
      {"korva.legacy.Config", "{}", "missing required fields: id"},
      {"korva.legacy.Config", "{id = 'a', mode = 5}",
       "field 'mode' has no value 5 in enum korva.legacy.Mode"},
      {"no.Such", "{}", "unknown message type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(run(std::string("raises(\"Failed to encode '") + c.type + "': \", [[" + c.error +
                  "]], pb.encode, '" + c.type + "', " + c.table + ")"),
              "");
  }
}

// Proto3 strings must be UTF-8, as protoc's decoder demands; bytes and proto2 strings take any bytes.
TEST_F(LuaPb, ProtoThreeStringsMustBeUtf8) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    local bad = {"\128", "\192\128", "\224\128\175", "\237\160\128", "\244\144\128\128", "\226\130", "a\255b",
                 "\248\136\128\128\128"}
    for _, text in ipairs(bad) do
      raises("Failed to encode 'korva.test.Scalars': ", "field 'str' expects valid UTF-8", pb.encode,
             "korva.test.Scalars", {str = text})
    end
    local good = "\0\127\194\128\223\191\224\160\128\237\159\191\238\128\128\240\144\128\128\244\143\191\191"
    assert(pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars", {str = good})).str == good)
    for _, text in ipairs(bad) do
      assert(pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars", {raw = text})).raw == text)
      assert(pb.decode("korva.legacy.Config", pb.encode("korva.legacy.Config", {id = text})).id == text)
    end
  )"),
            "");
}

TEST_F(LuaPb, BadArgumentsRaise) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    for _, call in ipairs({
      function() pb.encode(5) end,
      function() pb.encode("korva.test.Player", nil) end,
      function() pb.encode("korva.test.Player", "x") end,
      function() pb.decode("korva.test.Player", {}) end,
      function() pb.decode(nil, "") end,
      function() pb.load({}) end,
    }) do
      assert(not pcall(call))
    end
  )"),
            "");
}

// Damaged bytes raise a Lua error, never crash; every truncation and many bit flips of a valid message
// are tried as well.
TEST_F(LuaPb, DecodeOfDamagedBytesRaises) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    local prefix = "Failed to decode 'korva.test.Player': "
    local damaged = {
      "\255",                        -- truncated varint tag
      "\10",                         -- field without its length
      "\10\5ab",                     -- length beyond the end
      "\7",                          -- wire type 7
      "\0",                          -- field number 0
      "\88\255\255\255\255\255\255\255\255\255\255\1",  -- varint longer than ten bytes
      "\18\3\8",                     -- nested message cut short
      "\10\1\255",                   -- string that is not UTF-8
      "\11",                         -- group start without its end
    }
    for _, bytes in ipairs(damaged) do
      raises(prefix, "not a valid message", pb.decode, "korva.test.Player", bytes)
    end
    raises(prefix, "'korva.test.Player.name' contains invalid UTF-8", pb.decode, "korva.test.Player", "\10\1\255")
    raises("Failed to decode 'korva.legacy.Config': ", "missing required fields: id", pb.decode, "korva.legacy.Config", "")
    raises("Failed to decode 'no.Such': ", "unknown message type", pb.decode, "no.Such", "")

    -- Friends nested 200 deep exceed the parser's limit.
    local deep = ""
    for _ = 1, 200 do deep = "\114" .. varint(#deep) .. deep end
    raises(prefix, "not a valid message", pb.decode, "korva.test.Player", deep)

    local good = pb.encode("korva.test.Player", {name = "bob", pos = {x = 1}, items = {{name = "a", count = 3}},
        stats = {hp = 10}, slots = {[4] = {name = "s"}}, names = {[5] = "five"}, title = "king", blobs = {"\0"}})
    for n = 0, #good - 1 do
      local ok, result = pcall(pb.decode, "korva.test.Player", good:sub(1, n))
      assert(ok and type(result) == "table" or result:sub(1, #prefix) == prefix, tostring(result))
    end
    for i = 1, #good do
      for bit = 0, 7 do
        local b = good:byte(i)
        local flipped = math.floor(b / 2^bit) % 2 == 1 and b - 2^bit or b + 2^bit
        local bytes = good:sub(1, i - 1) .. string.char(flipped) .. good:sub(i + 1)
        local ok, result = pcall(pb.decode, "korva.test.Player", bytes)
        assert(ok and type(result) == "table" or result:sub(1, #prefix) == prefix, tostring(result))
      end
    end
  )"),
            "");
}

// Several sets load one after another when their imports are loaded first; reloading is harmless.
TEST_F(LuaPb, LoadsSetsInSteps) {
  // A set need not list a file after its imports.
  google::protobuf::FileDescriptorSet reversed;
  ASSERT_TRUE(reversed.ParseFromString(readFile(s_dir / "test.pb")));
  std::reverse(reversed.mutable_file()->begin(), reversed.mutable_file()->end());
  ASSERT_EQ(reversed.file(1).name(), "common.proto");
  setGlobal("REVERSED", reversed.SerializeAsString());

  EXPECT_EQ(run(R"(
    assert(pb.load(REVERSED))
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {y = 1}})).pos.y == 1)
    pb.clear()

    local ok, message = pb.load(TEST_ONLY)
    assert(ok == false and message:find("common.proto", 1, true), tostring(message))
    raises("Failed to encode 'korva.test.Player': ", "unknown message type", pb.encode, "korva.test.Player", {})
    assert(pb.load(COMMON) == true)
    assert(pb.load(TEST_ONLY) == true)
    assert(pb.load(SCHEMA) == true)
    assert(pb.load(COMMON) == true)
    local p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {x = 3}, colors = {"BLUE"}}))
    assert(p.pos.x == 3 and p.colors[1] == "BLUE")
    assert(pb.load("") == true)  -- an empty set is valid and adds nothing
  )"),
            "");
}

TEST_F(LuaPb, ClearDropsAllTypes) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    assert(#pb.encode("korva.test.Player", {name = "x"}) > 0)
    pb.clear()
    raises("Failed to encode 'korva.test.Player': ", "unknown message type", pb.encode, "korva.test.Player", {})
    raises("Failed to decode 'korva.common.Point': ", "unknown message type", pb.decode, "korva.common.Point", "")
    assert(pb.load(TEST_ONLY) == false)  -- its import went too
    assert(pb.load(SCHEMA))
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {name = "x"})).name == "x")
  )"),
            "");
}

// Encode and decode allocate Lua objects, which may run finalizers; a finalizer that clears or loads
// types meanwhile is refused instead of freeing the types in use, and one that raises an error makes
// the decode raise it.
TEST_F(LuaPb, FinalizersCannotFreeTypesInUse) {
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local items = {}
    for i = 1, 300 do items[i] = {name = "item" .. i, count = i} end
    local bytes = pb.encode("korva.test.Player", {items = items})
    collectgarbage("setpause", 10)
    collectgarbage("setstepmul", 1000)
    local refused = 0
    for _ = 1, 100 do
      for _ = 1, 2 do
        getmetatable(newproxy(true)).__gc = function()
          if pcall(pb.clear) then assert(pb.load(SCHEMA)) else refused = refused + 1 end
          if pb.load(SCHEMA) == false then refused = refused + 1 end
        end
      end
      local t = pb.decode("korva.test.Player", bytes)
      assert(#t.items == 300 and t.items[300].count == 300)
      assert(pb.encode("korva.test.Player", t) == bytes)
    end
    assert(refused > 0, "no finalizer ran during an encode or decode")

    -- A finalizer's error unwinds through the decode and surfaces as its error: inside our "Failed to
    -- decode" message, or as is when it comes from the allocation of that message. The collector runs
    -- one finalizer per step, so with several pending both cases occur.
    local raised = 0
    armed = false
    for _ = 1, 100 do
      for _ = 1, 4 do
        getmetatable(newproxy(true)).__gc = function() if armed then error("finalizer") end end
      end
      armed = true
      local ok, result = pcall(pb.decode, "korva.test.Player", bytes)
      armed = false
      if not ok then
        assert(result:find("finalizer$"), result)
        raised = raised + 1
      else
        assert(#result.items == 300)
      end
    end
    assert(raised > 0, "no finalizer raised during a decode")
    collectgarbage("restart")
    assert(#pb.decode("korva.test.Player", bytes).items == 300)
    pb.clear()  -- raises if an unwound decode left the types marked in use
  )"),
            "");
}

std::string s_reports;

// report(text): appends text to s_reports, for Lua code that runs while its state closes.
int report(lua_State* L) {
  try {
    s_reports += std::string(luaL_optstring(L, 1, "")) + "\n";
  } catch (...) {
  }
  return 0;
}

// Finalizers run when the state closes, those of userdata older than the module after the module's
// own; using the module from them then raises an error instead of touching freed types.
TEST_F(LuaPb, FinalizersMayUseTheModuleWhileTheStateCloses) {
  lua_State* closing = luaL_newstate();
  luaL_openlibs(closing);
  lua_pushcfunction(closing, report);
  lua_setglobal(closing, "report");
  const char* finalizer = R"(
    local use = function()
      report(tostring(select(2, pcall(function() return pb.decode("korva.common.Point", "\8\5").x end))))
    end
    anchors = anchors or {}
    anchors[#anchors + 1] = newproxy(true)
    getmetatable(anchors[#anchors]).__gc = use
  )";
  const std::string schema = readFile(s_dir / "test.pb");
  ASSERT_EQ(luaL_dostring(closing, finalizer), 0);
  luaopen_pb(closing);
  lua_setglobal(closing, "pb");
  lua_getglobal(closing, "pb");
  lua_getfield(closing, -1, "load");
  lua_pushlstring(closing, schema.data(), schema.size());
  ASSERT_EQ(lua_pcall(closing, 1, 1, 0), 0);
  ASSERT_TRUE(lua_toboolean(closing, -1));
  lua_settop(closing, 0);
  ASSERT_EQ(luaL_dostring(closing, finalizer), 0);

  s_reports.clear();
  lua_close(closing);
  // The newer finalizer runs while the module is alive, the older one after.
  EXPECT_EQ(s_reports.substr(0, 2), "5\n");
  EXPECT_NE(s_reports.find(": Failed to use 'pb': the Lua state is closing\n", 2), std::string::npos)
      << s_reports;
}

// Every open of the module in one state shares the loaded types.
TEST_F(LuaPb, OpensShareOnePool) {
  luaopen_pb(L);
  lua_setglobal(L, "pb2");
  EXPECT_EQ(
      run("assert(pb.load(SCHEMA)) assert(pb2.decode('korva.common.Point', pb.encode('korva.common.Point', "
          "{x = 1})).x == 1) pb2.clear() assert(not pcall(pb.encode, 'korva.common.Point', {}))"),
      "");
}

std::string serialised(const google::protobuf::FileDescriptorSet& set) {
  return set.SerializeAsString();
}

// A load that fails returns false and a message, and adds none of the set's files.
TEST_F(LuaPb, FailedLoadChangesNothing) {
  namespace gpb = google::protobuf;
  gpb::FileDescriptorSet partly;
  gpb::FileDescriptorProto* extra = partly.add_file();
  extra->set_name("extra.proto");
  extra->set_package("korva.extra");
  extra->add_message_type()->set_name("Thing");
  gpb::FileDescriptorProto* broken = partly.add_file();
  broken->set_name("broken.proto");
  gpb::FieldDescriptorProto* field = broken->add_message_type()->add_field();
  broken->mutable_message_type(0)->set_name("Broken");
  field->set_name("x");
  field->set_number(1);
  field->set_label(gpb::FieldDescriptorProto::LABEL_OPTIONAL);
  field->set_type_name("NoSuchType");
  setGlobal("PARTLY", serialised(partly));

  // A file named like a loaded one but with other content.
  gpb::FileDescriptorSet conflicting;
  gpb::FileDescriptorProto* common = conflicting.add_file();
  common->set_name("common.proto");
  common->set_package("korva.other");
  common->add_message_type()->set_name("Point");
  setGlobal("CONFLICTING", serialised(conflicting));

  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local cases = {
      {PARTLY, "Failed to load 'broken.proto': "},
      {CONFLICTING, "Failed to load 'common.proto': "},
      {"\255\255\255\255", "Failed to load descriptor set: "},
      {"not a descriptor set", "Failed to load descriptor set: "},
      {SCHEMA:sub(1, #SCHEMA - 7), "Failed to load"},
      {TEST_ONLY:gsub("common%.proto", "absent.proto"), "Failed to load 'test.proto': "},
    }
    for i, case in ipairs(cases) do
      local ok, message = pb.load(case[1])
      assert(ok == false and type(message) == "string", "case " .. i)
      assert(message:sub(1, #case[2]) == case[2], "case " .. i .. ": " .. message)
      raises("Failed to encode 'korva.extra.Thing': ", "unknown message type", pb.encode, "korva.extra.Thing", {})
      assert(pb.decode("korva.common.Point", pb.encode("korva.common.Point", {x = 2})).x == 2)
    end
  )"),
            "");
}

// Damaged descriptor sets give true or false and a message; none crashes.
TEST_F(LuaPb, LoadOfDamagedSetsNeverCrashes) {
  EXPECT_EQ(run(R"(
    local function try(bytes)
      local ok, message = pb.load(bytes)
      assert(ok == true or (ok == false and type(message) == "string"))
      pb.clear()
    end
    for n = 0, #SCHEMA - 1, 3 do try(SCHEMA:sub(1, n)) end
    for i = 1, #SCHEMA, 2 do
      local b = SCHEMA:byte(i)
      try(SCHEMA:sub(1, i - 1) .. string.char((b + 1) % 256) .. SCHEMA:sub(i + 1))
      try(SCHEMA:sub(1, i - 1) .. string.char(255 - b) .. SCHEMA:sub(i + 1))
    end
  )"),
            "");
}

}  // namespace
