// Drives the "pb" module from Lua and checks its wire format against protoc's own encoder and decoder
// (protoc is the reference here only; the module itself does not use libprotobuf).

#include "binding/pb/LuaPb.h"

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

// KORVA_SOURCE_DIR has to be defined by the build. The directory holds the .proto files given to
// protoc and the Lua modules the tests require.
const fs::path kFixtures = fs::path(KORVA_SOURCE_DIR) / "tests/binding/pb/fixtures";

// Binary mode keeps the bytes of descriptor sets and messages as they are. A file that cannot be
// opened reads as an empty string, so a missing one shows up only where its bytes are used.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is flushed and closed when it goes out of scope, so a process started after the call
// sees the whole file.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Quotes a path for the shell, so that spaces do not split it. A path that contains a single quote
// itself would end the quoting early.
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

// Gives each test a new Lua state with the module as the global "pb" and the descriptor sets as
// global strings. The sets are compiled once and read from s_dir, so types loaded or options set
// by one test do not reach the next through the fixture's state.
class LuaPb : public ::testing::Test {
 protected:
  // Compiles the fixture schema into descriptor sets once per test program.
  static void SetUpTestSuite() {
    // The process id keeps two runs of the program at the same time out of each other's files.
    s_dir = fs::temp_directory_path() / ("korva-pb-test-" + std::to_string(getpid()));
    fs::create_directories(s_dir);
    const std::string include = "protoc -I" + quoted(kFixtures) + " ";
    // With its imports included, this set is complete in itself and becomes SCHEMA.
    ASSERT_EQ(
        std::system((include + "--include_imports -o " + quoted(s_dir / "test.pb") + " test.proto").c_str()),
        0);
    // The same file without its imports, which becomes TEST_ONLY: the types it takes from
    // common.proto are unknown until COMMON is loaded too.
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "test_only.pb") + " test.proto").c_str()), 0);
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "common.pb") + " common.proto").c_str()), 0);
    ASSERT_EQ(std::system((include + "-o " + quoted(s_dir / "legacy.pb") + " legacy.proto").c_str()), 0);
    // The schema of descriptor sets themselves, with which the module can decode and encode SCHEMA
    // like any other message. It must be installed below /usr/include.
    ASSERT_EQ(std::system(("protoc -I/usr/include -o " + quoted(s_dir / "descriptor.pb") +
                           " google/protobuf/descriptor.proto")
                              .c_str()),
              0);
  }

  static void TearDownTestSuite() {
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail the tests.
    std::error_code ignored;
    fs::remove_all(s_dir, ignored);
  }

  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    // Called as a plain C function rather than through require, so the module table it leaves on
    // top of the stack is stored as a global by the next line.
    luaopen_pb(L);
    lua_setglobal(L, "pb");
    setGlobal("SCHEMA", readFile(s_dir / "test.pb"));
    setGlobal("TEST_ONLY", readFile(s_dir / "test_only.pb"));
    setGlobal("COMMON", readFile(s_dir / "common.pb"));
    setGlobal("LEGACY", readFile(s_dir / "legacy.pb"));
    setGlobal("DESCRIPTOR", readFile(s_dir / "descriptor.pb"));
    setGlobal("FIXTURES", kFixtures.string());
    // The fixtures come first in the search path, for modules such as "textschema". Filling
    // package.loaded.pb makes require "pb" in those modules return the table under test instead of
    // searching for another.
    ASSERT_EQ(run("package.path = FIXTURES .. '/?.lua;' .. package.path package.loaded.pb = pb"), "");
    ASSERT_EQ(run(kPrelude), "");
  }

  void TearDown() override { lua_close(L); }

  void setGlobal(const char* name, const std::string& bytes) {
    // Pushed with its length, because descriptor sets and messages contain zero bytes that would
    // end a C string.
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
  }

  // Runs a Lua chunk; returns "" or its error with a traceback. A string the chunk returns goes to *result.
  std::string run(const std::string& code, std::string* result = nullptr) {
    // Leaves only debug.traceback on the stack, below the chunk, where lua_pcall calls it with the
    // error while the failing frames still exist.
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    const int handler = lua_gettop(L);
    std::string error;
    // A chunk that does not compile fails in the first call, so its message has no traceback; one
    // that fails while running gets one from the handler. At most one result is kept.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, handler) != 0) {
      // An error may be a table or another value without a text form, for which lua_tostring
      // returns null; a std::string must not be built from that.
      error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error is not a string)";
    } else if (result != nullptr) {
      // The length is asked for as well, since an encoded message may contain zero bytes.
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      *result = text ? std::string(text, length) : std::string("(no string returned)");
    }
    // Drops the handler and whatever lies above it, result or error, so the stack is as high as
    // before the call on either path.
    lua_settop(L, handler - 1);
    return error;
  }

  // Runs protoc on a fixture file with the given mode ("encode" or "decode") and input.
  static std::string protoc(const char* mode, const char* type, const char* proto, const std::string& input) {
    // Numbers the calls so that each has its own pair of files. Only the second use increments,
    // which pairs in0 with out0.
    static int calls = 0;
    const fs::path in = s_dir / ("in" + std::to_string(calls));
    const fs::path out = s_dir / ("out" + std::to_string(calls++));
    writeFile(in, input);
    const std::string command = "protoc -I" + quoted(kFixtures) + " --" + mode + "=" + type + " " + proto +
                                " < " + quoted(in) + " > " + quoted(out);
    // An expectation and not an assertion, as gtest's fatal assertions can be used only in
    // functions that return void. After a failure the caller still gets whatever protoc had
    // written.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(out);
  }

  static fs::path s_dir;
  lua_State* L = nullptr;
};

// The static member needs one definition outside the class; SetUpTestSuite fills it.
fs::path LuaPb::s_dir;

// A message as a Lua table and as protoc's text format.
struct WireCase {
  // `table` is Lua source that is pasted into a chunk. `text` is both protoc's input and the exact
  // output expected from it, so field order, indentation and line ends all count.
  const char* type;
  const char* proto;
  const char* table;
  const char* text;
};

// The texts list fields by number and map entries by key, false before true and -5 before
// 900719925474099, because protoc prints them so whatever order the bytes have. The tables can
// therefore be encoded in the order Lua happens to walk them.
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
    // Groups, singular and repeated.
    {"korva.legacy.Old", "legacy.proto", R"({bonus = {v = 3}, slot = {{name = "a"}, {}}})",
     "Bonus {\n  v: 3\n}\nSlot {\n  name: \"a\"\n}\nSlot {\n}\n"},
};

// Our bytes decode with protoc to the expected text; protoc's bytes decode to the table, and that table
// encodes back to the same message.
TEST_F(LuaPb, MatchesProtocBothWays) {
  // The cases use types from both schemas, so both are loaded before the loop.
  ASSERT_EQ(run("assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))"), "");
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.table);
    const std::string type = std::string("'") + c.type + "'";
    std::string ours;
    // First direction: the module writes and protoc reads. Comparing protoc's text rather than
    // bytes leaves the module free to write fields and map entries in another order.
    ASSERT_EQ(run("return pb.encode(" + type + ", " + c.table + ")", &ours), "");
    EXPECT_EQ(protoc("decode", c.type, c.proto, ours), c.text);

    // Second direction: protoc's bytes go in as a global, since pasting binary data into Lua
    // source would need escapes.
    setGlobal("WIRE", protoc("encode", c.type, c.proto, c.text));
    std::string again;
    // contains() looks only for the keys of the case's table, so defaults that decode adds for
    // absent fields do no harm. The decoded table is then encoded as it is, added defaults
    // included.
    ASSERT_EQ(run("local got = pb.decode(" + type + ", WIRE) contains(" + c.table +
                      ", got) return pb.encode(" + type + ", got)",
                  &again),
              "");
    // The defaults that decode filled in must not turn up here as fields that were set.
    EXPECT_EQ(protoc("decode", c.type, c.proto, again), c.text);
  }
}

// Integer fields accept numbers, decimal strings and strings marked with "#", in decimal or
// hexadecimal. A Lua number that is a double holds integers exactly only up to 2^53, so the limits
// of the 64-bit types have to be given as text.
TEST_F(LuaPb, SixtyFourBitFormsAndOptions) {
  ASSERT_EQ(run("assert(pb.load(SCHEMA))"), "");
  std::string bytes;
  // Fractions are cut towards zero, so 2.7 becomes 2 and -2.7 becomes -2. The sign may stand
  // before the "#": "-#1" is -1, which wraps to 4294967295 in a 32-bit unsigned field. 2^53 and
  // -2^63 are powers of two and so exact as numbers.
  ASSERT_EQ(run(R"(return pb.encode("korva.test.Scalars", {i64 = "-9223372036854775808",
      u64 = "#18446744073709551615", s64 = "#0x7fffffffffffffff", f64 = 2^53, sf64 = -2^63, i32 = 2.7,
      u32 = "-#1", s32 = -2.7}))",
                &bytes),
            "");
  // protoc prints the integers it finds in the bytes, so a value rounded on its way through a
  // double would show in its last digits.
  EXPECT_EQ(protoc("decode", "korva.test.Scalars", "test.proto", bytes),
            "i32: 2\ni64: -9223372036854775808\nu32: 4294967295\nu64: 18446744073709551615\ns32: -2\n"
            "s64: 9223372036854775807\nf64: 9007199254740992\nsf64: -9223372036854775808\n");
}

// 64-bit values around 2^53 and at the limits of each type, read from protoc's bytes under each int64
// option: numbers are rounded beyond 2^53 (unsigned ones stay non-negative), the string forms keep every
// digit and encode back to the same bytes.
TEST_F(LuaPb, SixtyFourBitLimitsUnderEachOption) {
  struct Case {
    const char* field;
    const char* value;   // as protoc's text format writes it
    const char* number;  // Lua expression of the value decoded as a number
    const char* text;    // under int64_as_string (a number when it fits 32 bits)
    const char* hex;     // under int64_as_hexstring
    bool exact;          // the number encodes back to the same bytes
  };
  // 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, so it cannot come back from the
  // number form. 9223372036854775807 rounds up to 2^63, beyond int64, and still counts as exact
  // because encoding 2^63 has to stop at the type's maximum. -2147483648 and 4294967295 are the
  // last values that fit 32 bits and stay numbers under the string options; -2147483649 and
  // 4294967296 are the first to become text.
  const Case cases[] = {
      {"i64", "9007199254740991", "2^53 - 1", "'#9007199254740991'", "'#0x1FFFFFFFFFFFFF'", true},
      {"i64", "9007199254740992", "2^53", "'#9007199254740992'", "'#0x20000000000000'", true},
      {"i64", "9007199254740993", "2^53", "'#9007199254740993'", "'#0x20000000000001'", false},
      {"i64", "-9007199254740993", "-2^53", "'#-9007199254740993'", "'#-0x20000000000001'", false},
      {"i64", "9223372036854775807", "2^63", "'#9223372036854775807'", "'#0x7FFFFFFFFFFFFFFF'", true},
      {"i64", "-9223372036854775808", "-2^63", "'#-9223372036854775808'", "'#-0x8000000000000000'", true},
      {"i64", "-2147483648", "-2^31", "-2^31", "-2^31", true},
      {"i64", "-2147483649", "-2^31 - 1", "'#-2147483649'", "'#-0x80000001'", true},
      {"u64", "4294967295", "2^32 - 1", "2^32 - 1", "2^32 - 1", true},
      {"u64", "4294967296", "2^32", "'#4294967296'", "'#0x100000000'", true},
      {"u64", "9223372036854775808", "2^63", "'#9223372036854775808'", "'#0x8000000000000000'", true},
      {"u64", "18446744073709551615", "2^64", "'#18446744073709551615'", "'#0xFFFFFFFFFFFFFFFF'", true},
      {"s64", "-9223372036854775808", "-2^63", "'#-9223372036854775808'", "'#-0x8000000000000000'", true},
      {"s64", "9007199254740993", "2^53", "'#9007199254740993'", "'#0x20000000000001'", false},
      {"f64", "18446744073709551615", "2^64", "'#18446744073709551615'", "'#0xFFFFFFFFFFFFFFFF'", true},
      {"f64", "9007199254740993", "2^53", "'#9007199254740993'", "'#0x20000000000001'", false},
      {"sf64", "-9223372036854775808", "-2^63", "'#-9223372036854775808'", "'#-0x8000000000000000'", true},
      {"sf64", "9223372036854775807", "2^63", "'#9223372036854775807'", "'#0x7FFFFFFFFFFFFFFF'", true},
  };
  ASSERT_EQ(run("assert(pb.load(SCHEMA))"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    // The bytes come from protoc, so the decoder is tested without relying on the module's own
    // encoder.
    setGlobal("WIRE",
              protoc("encode", "korva.test.Scalars", "test.proto", std::string(c.field) + ": " + c.value));
    // Puts the row's Lua expressions into a chunk that goes through the three options. Lua's ==
    // never equates a string with a number, so the comparison checks the form as well as the
    // value. Encoding must give back the same bytes, except for a number marked as inexact. The
    // number option is set again at the end.
    EXPECT_EQ(run(std::string(R"(
      local field, exact = ")") +
                  c.field + "\", " + (c.exact ? "true" : "false") + R"(
      local want = {int64_as_number = )" +
                  c.number + ", int64_as_string = " + c.text + ", int64_as_hexstring = " + c.hex + R"(}
      for _, option in ipairs({"int64_as_number", "int64_as_string", "int64_as_hexstring"}) do
        pb.option(option)
        local got = pb.decode("korva.test.Scalars", WIRE)[field]
        assert(got == want[option], option .. ": " .. tostring(got))
        local again = pb.encode("korva.test.Scalars", {[field] = got})
        if option ~= "int64_as_number" or exact then assert(again == WIRE, option .. ": " .. pb.tohex(again)) end
      end
      pb.option "int64_as_number"
    )"),
              "");
  }
}

// Fields without presence decode to their defaults in proto3 (the default option), are left out in
// proto2; the other default options change that.
TEST_F(LuaPb, DefaultValuesFollowTheOptions) {
  // Decoding no bytes gives a message in which each field is absent, which shows what an option
  // fills in. Options stay set until changed, so the order of the sections matters and each
  // switches back what the next must not see. rawget tells a default copied into the table from
  // one found through the metatable. The __index check makes sure that the key a metatable needs
  // is not copied along as a field. At the end "\8\0" is the tag of field 1 as a varint, 1 * 8 +
  // 0, followed by the value 0.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    local s = pb.decode("korva.test.Scalars", "")
    for _, name in ipairs({"i32", "i64", "u32", "u64", "s32", "s64", "f32", "f64", "sf32", "sf64", "fl", "db"}) do
      assert(s[name] == 0, name)
    end
    assert(s.ok == false and s.str == "" and s.raw == "" and s.color == "COLOR_NONE")
    assert(s.maybe == nil)
    assert(pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars", {maybe = 0})).maybe == 0)

    -- Absent repeated fields and maps are empty tables, each its own; messages and oneof members are
    -- left out.
    local lists = {"items", "scores", "tags", "colors", "stats", "slots", "names", "flags", "blobs"}
    local p = pb.decode("korva.test.Player", "")
    assert(p.name == "" and p.pos == nil and p.friend == nil and p.gold == nil and p.reward == nil)
    for _, name in ipairs(lists) do assert(type(p[name]) == "table" and next(p[name]) == nil, name) end
    assert(p.items ~= pb.decode("korva.test.Player", "").items)

    -- Proto2: nothing unless set; with use_default_values the declared defaults.
    local c = pb.decode("korva.legacy.Config", pb.encode("korva.legacy.Config", {id = "a"}))
    assert(c.id == "a" and c.level == nil and c.mode == nil and c.values == nil)
    pb.option "use_default_values"
    c = pb.decode("korva.legacy.Config", "")
    assert(c.level == 7 and c.id == nil and c.mode == nil)

    pb.option "use_default_metatable"
    c = pb.decode("korva.legacy.Config", "")
    assert(rawget(c, "level") == nil and c.level == 7)

    pb.option "no_default_values"
    s = pb.decode("korva.test.Scalars", "")
    assert(next(s) == nil)
    assert(pb.decode("korva.test.Player", "").items == nil)

    pb.option "decode_default_array"
    p = pb.decode("korva.test.Player", "")
    assert(type(p.items) == "table" and type(p.stats) == "table" and p.name == nil)
    pb.option "no_decode_default_array"
    pb.option "auto_default_values"
    -- Absent message fields as tables with their defaults, nested ones too; a type inside its own default
    -- message stays absent, so recursive types end.
    pb.option "decode_default_message"
    p = pb.decode("korva.test.Player", "")
    assert(p.pos.x == 0 and p.friend.name == "" and p.friend.pos.y == 0 and p.bonus == nil)
    assert(p.friend.friend == nil and type(p.friend.items) == "table")
    pb.option "no_decode_default_message"

    -- The default tables: computed, replaced and dropped.
    local d = pb.defaults "korva.legacy.Config"
    assert(d.level == 7 and d.id == nil)
    assert(pb.defaults("korva.test.Scalars").color == "COLOR_NONE")
    -- A default table of the script's: its values fill what the bytes leave out, and it is the default
    -- metatable.
    local mine = {i32 = 99}
    pb.defaults("korva.test.Scalars", mine)
    local d99 = pb.decode("korva.test.Scalars", "")
    assert(d99.i32 == 99 and d99.str == nil and d99.__index == nil)
    pb.option "use_default_metatable"
    d99 = pb.decode("korva.test.Scalars", "")
    assert(getmetatable(d99) == mine and rawget(d99, "i32") == nil and d99.i32 == 99)
    pb.option "auto_default_values"
    pb.defaults("korva.test.Scalars", nil)
    assert(pb.decode("korva.test.Scalars", "").i32 == 0)

    -- Decoded lists and maps carry a metatable, one of the state's own unless the script sets another.
    local arr, map = pb.defaults "*arr", pb.defaults "*map"
    assert(type(arr) == "table" and type(map) == "table" and arr ~= map)
    p = pb.decode("korva.test.Player", "")
    assert(getmetatable(p.scores) == arr and getmetatable(p.stats) == map)
    local list = {}
    assert(pb.defaults("*arr", list) == arr)
    p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {scores = {1}, stats = {a = 1}}))
    assert(getmetatable(p.scores) == list and getmetatable(p.stats) == map)
    assert(pb.defaults("*arr", nil) == list and getmetatable(pb.decode("korva.test.Player", "").scores) == nil)

    -- Defaults are not encoded in proto3 unless asked for.
    assert(pb.encode("korva.test.Scalars", {i32 = 0, str = ""}) == "")
    pb.option "encode_default_values"
    assert(pb.encode("korva.test.Scalars", {i32 = 0}) == "\8\0")
  )"),
            "");
}

// Joining two encoded messages gives one valid message in which fields occur twice. The test uses
// this to see which occurrence wins for oneofs, map keys and nested messages.
TEST_F(LuaPb, EnumsOneofsAndMaps) {
  // With title and then gold on the wire, reward names gold, yet title stays in the table. The
  // bytes "\66\2\8\4" are field 8 as a length-delimited value (8 * 8 + 2), its length 2, then the
  // entry's key field with 4 and no value. Of two pos messages the second replaces the first
  // whole: x is 0 again and not 1, as it would be if they were merged. The undeclared enum number
  // 9 stays a number, while 2 comes back as GREEN.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    -- Names and numbers both encode; undeclared numbers come back as numbers.
    local p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {colors = {"RED", 2, 9},
        flags = {[true] = 3}}))
    assert(p.colors[1] == "RED" and p.colors[2] == "GREEN" and p.colors[3] == 9)
    assert(p.flags[true] == "BLUE")
    pb.option "enum_as_value"
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {colors = {"BLUE"}})).colors[1] == 3)
    pb.option "enum_as_name"

    -- The oneof's name holds the name of the member set; the last member on the wire wins.
    local both = pb.encode("korva.test.Player", {title = "x"}) .. pb.encode("korva.test.Player", {gold = 5})
    local o = pb.decode("korva.test.Player", both)
    assert(o.gold == 5 and o.reward == "gold" and o.title == "x")

    -- A repeated map key keeps the last value; an entry without a value gets the value's default.
    local entries = pb.encode("korva.test.Player", {stats = {hp = 1}}) .. pb.encode("korva.test.Player", {stats = {hp = 2}})
    assert(pb.decode("korva.test.Player", entries).stats.hp == 2)
    local bare = pb.decode("korva.test.Player", "\66\2\8\4")  -- slots entry with key 4 only
    assert(bare.slots[4].name == "" and bare.slots[4].count == 0)

    -- A message seen twice on the wire replaces the first; nested and recursive messages round-trip.
    local twice = pb.encode("korva.test.Player", {pos = {x = 1}}) .. pb.encode("korva.test.Player", {pos = {y = 2}})
    local m = pb.decode("korva.test.Player", twice)
    assert(m.pos.x == 0 and m.pos.y == 2)
    local deep = {name = "a", friend = {name = "b", friend = {name = "c", items = {{name = "i"}}}}}
    contains(deep, pb.decode("korva.test.Player", pb.encode("korva.test.Player", deep)))

    -- Type names may start with a dot; decode can fill a given table.
    assert(pb.encode(".korva.test.Player", {name = "n"}) == pb.encode("korva.test.Player", {name = "n"}))
    local into = {mine = true}
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {name = "n"}), into) == into)
    assert(into.mine and into.name == "n")
  )"),
            "");
}

// Values are taken as leniently as scripts written for this API expect.
TEST_F(LuaPb, LenientValues) {
  // "---3" is -3, which wraps to 2^32 - 3 in an unsigned field. Tag 32 is field 4 as a varint (4 *
  // 8 + 0) and 34 the same field packed (4 * 8 + 2). "\200\6" is 72 + 6 * 128 = 840, the varint
  // field 105; 851 and 852 open and close group 106. The cuts end the message with a tag of zero,
  // an unfinished tag, a fixed value with too few bytes, a length past the end and wire type 7;
  // the name read before them must survive.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local b = pb.encode("korva.test.Player", {name = "n", nmae = "typo", [1] = 2, scores = {}})
    assert(b == pb.encode("korva.test.Player", {name = "n"}))
    -- Numbers as text, bools by Lua truthiness (0 is true), buffers and slices as bytes.
    local s = pb.decode("korva.test.Scalars", pb.encode("korva.test.Scalars",
        {i32 = "12", db = "1.5", ok = 0, i64 = "#45645674567", u32 = "---3", raw = pb.buffer.new("a\0"),
         str = pb.slice.new("xyz", 2)}))
    assert(s.i32 == 12 and s.db == 1.5 and s.ok == true and s.i64 == 45645674567 and s.u32 == 2^32 - 3)
    assert(s.raw == "a\0" and s.str == "yz")
    -- Packed and unpacked repeated numbers both decode, whatever the schema says.
    local unpacked = "\32\1\32\2"  -- scores = 1, 2 as separate varints
    local packed = "\34\2\1\2"
    assert(table.concat(pb.decode("korva.test.Player", unpacked).scores, ",") == "1,2")
    assert(table.concat(pb.decode("korva.test.Player", packed).scores, ",") == "1,2")
    -- Unknown fields on the wire are skipped, groups included; a start-group tag whose group never ends
    -- is a tag alone, and an unknown value that cannot be read ends the message without an error.
    local unknown = "\200\6\5" .. "\211\6\8\1\212\6" .. "\10\1n"
    assert(pb.decode("korva.test.Player", unknown).name == "n")
    assert(pb.decode("korva.test.Player", "\211\6\10\1n").name == "n")
    for _, cut in ipairs({"\0", "\255", "\201\6\1\2", "\202\6\9x", "\207\6", "\10\1n\128"}) do
      assert(pb.decode("korva.test.Player", "\10\1n" .. cut).name == "n", pb.tohex(cut))
    end
  )"),
            "");
}

// Checks the wording of messages, since they are what a script author has to find the faulty field
// by. Encoding errors name the field, decoding errors also the one-based offset in the bytes.
TEST_F(LuaPb, ErrorsNameTheField) {
  // `cycle` is a global because each case below runs as a chunk of its own. It contains itself, so
  // encoding it can end only at the nesting limit.
  ASSERT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    cycle = {} cycle.friend = cycle
  )"),
            "");
  struct Case {
    const char* call;
    const char* error;
  };
  // Backslashes are doubled so that Lua and not C++ reads the escapes. In '\\8\\255' the tag is
  // byte 1 and the unfinished varint starts at offset 2; in '\\10\\5ab' the length 5 is byte 2 and
  // the two bytes present start at offset 3. '\\33' is field 4 with the 64-bit wire type (4 * 8 +
  // 1), which a list of int32 cannot take.
  const Case cases[] = {
      {"pb.encode('korva.test.Player', {name = {}})", "string expected for field 'name', got table"},
      {"pb.encode('korva.test.Player', {pos = 5})", "table expected at field 'pos', got number"},
      {"pb.encode('korva.test.Player', {items = {5}})", "table expected at field 'items', got number"},
      {"pb.encode('korva.test.Player', {scores = 5})", "table expected at field 'scores', got number"},
      {"pb.encode('korva.test.Player', {scores = {1, 'x'}})",
       "number/'#number' expected for field 'scores', got string"},
      {"pb.encode('korva.test.Player', {stats = {hp = {}}})",
       "number/'#number' expected for field 'value', got table"},
      {"pb.encode('korva.test.Player', {stats = {[1] = 1}})", "string expected for field 'key', got number"},
      {"pb.encode('korva.test.Scalars', {str = 5})", "string expected for field 'str', got number"},
      {"pb.encode('korva.test.Scalars', {db = {}})", "number expected for field 'db', got table"},
      {"pb.encode('korva.test.Scalars', {color = 'PINK'})",
       "can not encode unknown enum 'PINK' at field 'color'"},
      {"pb.encode('korva.test.Scalars', {color = true})",
       "number/string expected at enum field 'color', got boolean"},
      {"pb.encode('korva.test.Scalars', {i32 = 1/0})",
       "number has no integer representation for field 'i32'"},
      {"pb.encode('korva.test.Player', cycle)", "message nesting too deep"},
      {"pb.encode('no.Such', {})", "type 'no.Such' does not exists"},
      {"pb.decode('no.Such', '')", "type 'no.Such' does not exists"},
      {"pb.pack('korva.common.Point', 1, 'y')",
       "bad argument #3 to 'pack' (number/'#number' expected for field 'y', got string)"},
      {"pb.decode('korva.test.Scalars', '\\8\\255')", "invalid varint value at offset 2"},
      {"pb.decode('korva.test.Player', '\\10\\255')", "invalid bytes length: 0 (at offset 2)"},
      {"pb.decode('korva.test.Player', '\\10\\5ab')", "unfinished bytes (len 5 at offset 3)"},
      {"pb.decode('korva.test.Player', '\\8\\1')",
       "type mismatch for field 'name' at offset 2, bytes expected for type string, got varint"},
      {"pb.decode('korva.test.Player', '\\33')",
       "type mismatch for repeated field 'scores' at offset 2, varint expected for type int32, got 64bit"},
      {"pb.decode('korva.test.Player', '\\56\\1')",
       "type mismatch for repeated field 'stats' at offset 2, bytes expected for type message, got varint"},
      {"pb.decode('korva.test.Scalars', '\\65\\1\\2')", "invalid fixed64 value at offset 2"},
      {"pb.decode('korva.test.Player', {})", "string/buffer/slice expected, got table"},
      {"pb.option('no_such_option')", "invalid option 'no_such_option'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The expected text stands in long brackets because some of it contains quotes, and raises()
    // searches for it as plain text, not as a pattern. The call is wrapped in a function so that
    // it runs inside pcall.
    EXPECT_EQ(run(std::string("raises('', [[") + c.error + "]], function() " + c.call + " end)"), "");
  }
}

// Damaged bytes raise a Lua error or decode to something, never crash: every truncation and every
// single-byte change of a valid message is tried.
TEST_F(LuaPb, DamagedBytesNeverCrash) {
  // Cuts at a field's end may decode while others fail; failures > 0 proves that the loop does
  // reach the error paths. The replacement bytes include unfinished varints (0x80, 0xff) and the
  // tags of fields 1, 2 and 7 as length-delimited values (0x0a, 0x12, 0x3a). Their results are
  // ignored, as surviving is the point. The last loop wraps the bytes in field 14, friend (14 * 8
  // + 2 = 114), 120 times, past the limit of 100.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local good = pb.encode("korva.test.Player", {name = "bob", pos = {x = 1, y = -2},
        items = {{name = "a", count = 3}}, scores = {5, -1, 300}, stats = {hp = 10}, slots = {[4] = {name = "s"}},
        names = {[-5] = "m"}, title = "king", friend = {name = "f", friend = {gold = 1}}, blobs = {"\0"}})
    local failures = 0
    for n = 0, #good - 1 do
      if not pcall(pb.decode, "korva.test.Player", good:sub(1, n)) then failures = failures + 1 end
    end
    assert(failures > 0)
    for i = 1, #good do
      for _, byte in ipairs({0, 1, 0x7f, 0x80, 0xff, 0x0a, 0x12, 0x3a}) do
        local bad = good:sub(1, i - 1) .. string.char(byte) .. good:sub(i + 1)
        pcall(pb.decode, "korva.test.Player", bad)
      end
    end
    -- Nesting beyond 100 messages is refused, not a stack overflow.
    local wire = ""
    for _ = 1, 120 do
      local b = pb.buffer.new():pack("v", 114):pack("s", wire)
      wire = b:result()
    end
    raises("", "nesting too deep", pb.decode, "korva.test.Player", wire)
  )"),
            "");
}

// .proto text compiled at run time by a Lua compiler of the tests' own loads leniently: without file
// names, again and again, with relative and forward type references, inline options, proto2 and proto3
// side by side and extensions; and it encodes what protoc encodes.
TEST_F(LuaPb, LoadsWhatALuaCompilerWrites) {
  // compiler, GAME and SAVE are globals because later chunks of this test use them. Loading the
  // same text three times checks that a type can replace itself. The offset a good load returns is
  // one past the last byte read, hence the length plus 1.
  ASSERT_EQ(run(R"(
    compiler = require "textschema"
    local function read(name)
      local f = assert(io.open(FIXTURES .. "/" .. name, "rb"))
      local text = f:read("*a")
      f:close()
      return text
    end
    GAME, SAVE = read("game.proto"), read("save.proto")
    for _ = 1, 3 do
      local ok, offset = compiler.load(GAME)
      assert(ok == true and offset == #compiler.compile(GAME) + 1, tostring(offset))
      assert(compiler.load(SAVE))
    end
  )"),
            "");
  // An enum value may be given as a number, so kind = 1 has to print as MAGE. The counter is 2^53
  // + 1, exact only as a "#" string. maybe = 0 must still be written, as an optional field records
  // that it was set.
  const char* table = R"({hero = {name = "ann", power = -3, kind = "MAGE", stats = {1.5}},
      party = {{name = "b"}, {kind = 1}}, counters = {hp = "#9007199254740993"}, reward = {gold = 7},
      status = "BANNED", levels = {1, 2}, old = 4, maybe = 0, blob = "\0"})";
  std::string ours;
  // Encoded with the types the Lua compiler loaded, while the decoding below uses protoc's own
  // reading of game.proto. A field number or type the Lua compiler got wrong shows up as different
  // text.
  ASSERT_EQ(run(std::string("return pb.encode('game.Login', ") + table + ")", &ours), "");
  EXPECT_EQ(protoc("decode", "game.Login", "game.proto", ours),
            "hero {\n  name: \"ann\"\n  power: -3\n  kind: MAGE\n  stats: 1.5\n}\nparty {\n  name: \"b\"\n}\n"
            "party {\n  kind: MAGE\n}\ncounters {\n  key: \"hp\"\n  value: 9007199254740993\n}\nreward {\n  "
            "gold: 7\n}\n"
            "status: BANNED\nlevels: 1\nlevels: 2\nold: 4\nmaybe: 0\nblob: \"\\000\"\n");
  // levels is unpacked as declared: two varints under tag 7.
  EXPECT_NE(ours.find("\x38\x01\x38\x02"), std::string::npos);

  // "\26\3\1\2\3" is field 3 packed (3 * 8 + 2): length 3 and three one-byte varints. later.A
  // refers to B before B is loaded, so b is written as "\10\0", a tag and length 0, and its
  // contents are skipped on reading. Once B arrives, A must use its fields without being loaded
  // again. The reloaded Save declares neither level nor note: level is gone, while note stays
  // known because it is an extension.
  EXPECT_EQ(run(R"(
    local login = pb.decode("game.Login", pb.encode("game.Login", {error = "no", hero = {}}))
    assert(login.reply == "error" and login.error == "no" and login.hero.kind == "WARRIOR")
    assert(login.status == "OK" and login.maybe == nil)

    -- Proto2 beside proto3: declared defaults, packed on request, an extension field.
    local wire = pb.encode("game.old.Save", {slot = "a", marks = {1, 2, 3}, note = "hi"})
    assert(wire:find("\26\3\1\2\3", 1, true), pb.tohex(wire))
    local save = pb.decode("game.old.Save", wire)
    assert(save.note == "hi" and save.level == nil and #save.marks == 3)
    assert(pb.defaults("game.old.Save").level == 5 and pb.defaults("game.old.Save").key == "\1\255")

    -- Reloading an edited schema replaces the type; the extension from elsewhere stays.
    assert(compiler.load("syntax = 'proto2'; package game.old; message Save { optional string slot = 1; optional int32 extra = 9; }"))
    save = pb.decode("game.old.Save", pb.encode("game.old.Save", {extra = 2, note = "n", level = 3}))
    assert(save.extra == 2 and save.note == "n" and save.level == nil)

    -- A type named before it is loaded reads and writes as an empty message until its own schema
    -- arrives in a later load.
    assert(compiler.load("syntax = 'proto3'; package later; message A { B b = 1; }"))
    assert(pb.encode("later.A", {b = {x = 5}}) == "\10\0")
    assert(next(pb.decode("later.A", "\10\2\8\5").b) == nil)
    assert(compiler.load("syntax = 'proto3'; package later; message B { int32 x = 1; }"))
    assert(pb.decode("later.A", pb.encode("later.A", {b = {x = 5}})).b.x == 5)

    -- A type defined twice in one set: the second definition wins (found by the fuzz target, where the
    -- first one's fields were still referenced after being replaced).
    assert(compiler.load("package twice; message A { B b = 1; } message A { optional B c = 2; } message B { optional int32 x = 1; }"))
    assert(pb.field("twice.A", "b") == nil)
    assert(pb.decode("twice.A", pb.encode("twice.A", {c = {x = 1}})).c.x == 1)
  )"),
            "");
}

// Covers what loading leaves behind: types whose imports are absent, damaged sets, and types or
// fields taken out again. The parts share one state, so the good sets are loaded again after the
// damaged ones.
TEST_F(LuaPb, LoadResultsAndClearing) {
  // Point not loaded yet and Point cleared behave differently. Before COMMON is loaded, pos is
  // written as an empty message, "\18\0" (2 * 8 + 2, length 0); after pb.clear it is left out
  // altogether, and bytes that hold it decode without it. The loops over cut and altered copies of
  // SCHEMA sample each 7th and 5th position and ignore the results, since a changed byte may still
  // leave a set that loads. A refused set returns exactly two values, false and an offset.
  EXPECT_EQ(run(R"(
    -- Loading a file whose imports are missing still works; their types are empty messages until loaded.
    assert(pb.load(TEST_ONLY))
    assert(pb.encode("korva.test.Player", {pos = {x = 1}}) == "\18\0")
    assert(pb.encode("korva.test.Player", {name = "x"}) == "\10\1x")
    assert(pb.load(COMMON))
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {x = 1}})).pos.x == 1)

    -- A damaged set: false and the offset where reading stopped; nothing of it is added.
    local ok, offset = pb.load(SCHEMA:sub(1, 40))
    assert(ok == false and offset > 1 and offset <= 40 and select("#", pb.load(SCHEMA:sub(1, 40))) == 2)
    for n = 0, #SCHEMA - 1, 7 do pb.load(SCHEMA:sub(1, n)) end
    for i = 1, #SCHEMA, 5 do pb.load(SCHEMA:sub(1, i - 1) .. "\255" .. SCHEMA:sub(i + 1)) end

    assert(pb.load(SCHEMA) and pb.load(LEGACY))
    -- Clearing one type leaves the others; fields of the cleared type are left out both ways until it
    -- is loaded again.
    local withPos = pb.encode("korva.test.Player", {pos = {x = 1}, name = "n"})
    pb.clear("korva.common.Point")
    assert(pb.type("korva.common.Point") == nil and pb.type("korva.test.Player"))
    assert(pb.encode("korva.test.Player", {pos = {x = 1}}) == "")
    local cleared = pb.decode("korva.test.Player", withPos)
    assert(cleared.pos == nil and cleared.name == "n")
    assert(pb.load(COMMON) and pb.decode("korva.test.Player", withPos).pos.x == 1)
    -- Clearing one field.
    pb.clear("korva.test.Player", "name")
    assert(pb.field("korva.test.Player", "name") == nil and pb.decode("korva.test.Player", withPos).name == nil)
    pb.clear()
    assert(pb.type("korva.test.Player") == nil)
    raises("", "type 'korva.test.Player' does not exists", pb.encode, "korva.test.Player", {})
    assert(pb.load(SCHEMA))
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {x = 3}})).pos.x == 3)
  )"),
            "");
}

// Reads the loaded schema back through the query functions. They return several values in a fixed
// order, which the select() calls pick by position, so a value added in between or left out breaks
// the checks.
TEST_F(LuaPb, TypeInformation) {
  // pb.field gives name, number, type, default, label, then the oneof's name and index. "\136\1\0"
  // is the two-byte tag 136 = 17 * 8 + 0, for field 17, with the value 0. In the packed Point, 8
  // and 16 are the tags of x and y, and -4 takes ten bytes because a negative int32 is extended to
  // 64 bits before it is written as a varint. encode_order makes pb.encode write by field number,
  // so its bytes can be compared with those of pb.pack.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA)) assert(pb.load(LEGACY))
    assert(select("#", pb.type("korva.test.Player")) == 3)
    local name, base, kind = pb.type("korva.test.Player")
    assert(name == ".korva.test.Player" and base == "Player" and kind == "message")
    assert(select(3, pb.type(".korva.common.Color")) == "enum")
    assert(select(3, pb.type(".korva.test.Player.StatsEntry")) == "map")
    assert(pb.type("nope") == nil)

    local seen = {}
    for n, b, k in pb.types() do seen[n] = k end
    assert(seen[".korva.test.Scalars"] == "message" and seen[".korva.legacy.Mode"] == "enum")

    local n, number, t, default, label = pb.field("korva.test.Player", "items")
    assert(n == "items" and number == 3 and t == ".korva.test.Item" and default == nil and label == "repeated")
    assert(select(5, pb.field("korva.test.Player", "scores")) == "packed")
    local _, _, t2, _, _, oneof, index = pb.field("korva.test.Player", "title")
    assert(t2 == "string" and oneof == "reward" and index == 0)
    -- Defaults as the descriptor writes them; fields by number too.
    assert(select(4, pb.field("korva.legacy.Config", "level")) == "7")
    assert(pb.field("korva.test.Player", "nope") == nil and pb.field("korva.test.Player", 99) == nil)
    assert(pb.field("korva.test.Player", 14) == "friend")
    -- A proto3 optional field has a hidden oneof of its own, whose key decode sets.
    local _, _, _, _, _, hidden = pb.field("korva.test.Scalars", "maybe")
    assert(hidden == "_maybe" and pb.decode("korva.test.Scalars", "\136\1\0")._maybe == "maybe")

    local order = {}
    for fname, fnumber in pb.fields "korva.legacy.Config" do order[#order + 1] = fname .. fnumber end
    assert(table.concat(order, " ") == "id1 level2 mode3 values4")
    local values = {}
    for vname, vnumber in pb.fields "korva.common.Color" do values[#values + 1] = vname .. vnumber end
    assert(table.concat(values, " ") == "COLOR_NONE0 RED1 GREEN2 BLUE3")

    assert(pb.enum("korva.common.Color", "BLUE") == 3 and pb.enum("korva.common.Color", 2) == "GREEN")
    assert(pb.enum("korva.common.Color", "PINK") == nil)

    assert(pb.typefmt("sint64") == "J" and pb.typefmt("J") == "sint64" and pb.typefmt("string") == "t")
    assert(pb.typefmt(".korva.common.Color") == "v" and pb.typefmt("korva.test.Player") == "message")
    assert(pb.typefmt("message") == "S" and pb.typefmt("nope") == "!")

    -- pack and unpack: fields flattened in number order.
    local packed = pb.pack("korva.common.Point", 3, -4)
    pb.option "encode_order"
    assert(packed == pb.encode("korva.common.Point", {y = -4, x = 3}) and packed == "\8\3\16\252\255\255\255\255\255\255\255\255\1")
    pb.option "no_encode_order"
    local x, y = pb.unpack("korva.common.Point", packed)
    assert(x == 3 and y == -4)
    -- An absent field unpacks as its default, a message field as an empty message of its type.
    local name, pos, items, scores = pb.unpack("korva.test.Player", "")
    assert(name == "" and pos.x == 0 and items.name == "" and scores == 0)

    assert(pb.tohex("\1\171") == "01 AB" and pb.fromhex("01 ab") == "\1\171")
    assert(pb.result("abcdef", 2, -2) == "bcde")
  )"),
            "");
}

// Three files, each naming a type of the next, loaded one by one in every order: once all are in, the
// bytes and the decoded tables are the same whatever the order. Before that, a type not loaded yet
// writes as an empty message.
TEST_F(LuaPb, DependencyChainLoadsInAnyOrder) {
  // pb.state(nil) starts each order with a state that has neither types nor options, so
  // encode_order has to be set inside the loop; without it the bytes could follow Lua's table
  // order and differ for no reason of interest. The first order supplies the reference. Only when
  // A comes first is B still unknown, and b is then written as "\10\0". The map entry leaves level
  // and cs out, so the final checks also see the defaults of types that arrived late.
  EXPECT_EQ(run(R"(
    local compiler = require "textschema"
    local files = {
      A = "syntax = 'proto3'; package chain; message A { B b = 1; map<string, B> bs = 2; string tag = 3; }",
      B = "syntax = 'proto3'; package chain; message B { C c = 1; repeated C cs = 2; Level level = 3; }",
      C = "syntax = 'proto3'; package chain; enum Level { LOW = 0; HIGH = 2; } message C { int32 v = 1; }",
    }
    local full = {b = {c = {v = 7}, cs = {{v = 1}, {v = 2}}, level = "HIGH"}, bs = {k = {c = {v = 3}}}, tag = "t"}
    local reference
    for _, order in ipairs({{"A", "B", "C"}, {"C", "B", "A"}, {"B", "A", "C"}, {"C", "A", "B"}}) do
      local name = table.concat(order)
      pb.state(nil)
      pb.option "encode_order"
      assert(compiler.load(files[order[1]]))
      if order[1] == "A" then assert(pb.encode("chain.A", {b = {c = {v = 7}}}) == "\10\0", name) end
      assert(compiler.load(files[order[2]]) and compiler.load(files[order[3]]))
      local bytes = pb.encode("chain.A", full)
      reference = reference or bytes
      assert(bytes == reference, name .. ": " .. pb.tohex(bytes))
      local got = pb.decode("chain.A", bytes)
      contains(full, got)
      assert(got.bs.k.level == "LOW" and #got.bs.k.cs == 0 and got.b.c.v == 7, name)
    end
  )"),
            "");
}

// Maps and oneofs, absent and present, in proto3 and proto2 under each default option: a map is an empty
// table whenever defaults apply, oneof members and the oneof's key are set only from the bytes, and map
// values that are messages get their defaults as any message does.
TEST_F(LuaPb, MapsAndOneofsUnderEachDefaultOption) {
  // Each row says what an option must give: the Lua type of an absent map in proto3 and proto2,
  // the raw name inside an empty map value, and whether results carry a metatable. A key missing
  // from a row means nil is expected. pairs() visits the rows in no fixed order, so each option
  // has to work whichever was set before it. gold and a are encoded as 0 and must come back with
  // the oneof's key, as a oneof member is written even when it holds its default.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local compiler = require "textschema"
    assert(compiler.load([[syntax = "proto2"; package opt2;
      message M { map<string, int32> m = 1; oneof o { int32 a = 2; string b = 3; } }]]))
    local P = "korva.test.Player"
    local data3 = pb.encode(P, {stats = {hp = 0}, gold = 0, slots = {[4] = {}}})
    local data2 = pb.encode("opt2.M", {m = {k = 1}, a = 0})
    local want = {
      auto_default_values = {map3 = "table", map2 = "nil", slot = ""},
      no_default_values = {map3 = "nil", map2 = "nil"},
      use_default_values = {map3 = "table", map2 = "table", slot = ""},
      use_default_metatable = {map3 = "table", map2 = "table", meta = true},
    }
    for option, w in pairs(want) do
      pb.option(option)
      local e3, e2 = pb.decode(P, ""), pb.decode("opt2.M", "")
      assert(type(rawget(e3, "stats")) == w.map3 and type(rawget(e2, "m")) == w.map2, option)
      assert(rawget(e3, "gold") == nil and rawget(e3, "reward") == nil and e2.a == nil and e2.o == nil, option)
      assert((getmetatable(e3) ~= nil) == (w.meta or false) and (getmetatable(e2) ~= nil) == (w.meta or false))
      local d3, d2 = pb.decode(P, data3), pb.decode("opt2.M", data2)
      assert(d3.stats.hp == 0 and d3.gold == 0 and d3.reward == "gold" and d3.title == nil, option)
      assert(d2.m.k == 1 and d2.a == 0 and d2.o == "a" and d2.b == nil, option)
      assert(rawget(d3.slots[4], "name") == w.slot, option)
      if w.meta then assert(d3.slots[4].name == "" and d3.slots[4].count == 0) end
    end
    pb.option "auto_default_values"
  )"),
            "");
}

// A type loaded again with a field renamed at the same number: bytes of the old definition decode under
// the new name, and the old name no longer encodes (the cached field lookups follow the new definition).
TEST_F(LuaPb, RedefinedTypeUsesItsNewFields) {
  // {a = 5} is "\8\5", field 1 as a varint. Against a string field 1 the same bytes are a type
  // mismatch, and against an int64 named b they read as 5. The hook is set once, before the
  // reloads, and t.seen shows that it stays with the type's name. The default of 3 goes with the
  // old field. Encoding {a = 1} then gives no bytes, because a key that is no field is ignored.
  EXPECT_EQ(run(R"(
    local compiler = require "textschema"
    assert(compiler.load("syntax = 'proto2'; package re; message T { optional int32 a = 1 [default = 3]; }"))
    pb.option "enable_hooks"
    pb.hook("re.T", function(t) t.seen = true end)
    local bytes = pb.encode("re.T", {a = 5})
    assert(pb.decode("re.T", bytes).a == 5 and pb.defaults("re.T").a == 3)
    assert(compiler.load("syntax = 'proto2'; package re; message T { optional string b = 1; }"))
    raises("", "type mismatch for field 'b' at offset 2, bytes expected for type string, got varint",
           pb.decode, "re.T", bytes)
    assert(compiler.load("syntax = 'proto2'; package re; message T { optional int64 b = 1; }"))
    local t = pb.decode("re.T", bytes)
    assert(t.b == 5 and t.a == nil and t.seen and pb.defaults("re.T").a == nil)
    assert(pb.encode("re.T", {a = 1}) == "" and pb.encode("re.T", {b = 1}) == "\8\1")
  )"),
            "");
}

// pb.unsafe.use("global"): Lua states that choose it share one set of types; each encodes with its own
// field-name strings; "local" gives a state its own types back.
TEST_F(LuaPb, SharedStateAcrossLuaStates) {
  // A second, independent Lua state set up by hand. It has neither the fixture's globals nor the
  // helpers of kPrelude, so chunks run in it can use only pb and the standard libraries.
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  luaopen_pb(other);
  lua_setglobal(other, "pb");
  // Returns the error message or an empty string. Clearing the whole stack afterwards is possible
  // because nothing is kept on it between calls.
  auto runIn = [](lua_State* state, const char* code) {
    std::string error;
    if (luaL_dostring(state, code) != 0) error = lua_tostring(state, -1);
    lua_settop(state, 0);
    return error;
  };
  // The order decides where the types go: SCHEMA is loaded into this state's own set, COMMON after
  // the switch into the shared one.
  EXPECT_EQ(run("assert(pb.load(SCHEMA)) assert(pb.unsafe.use 'global') assert(pb.load(COMMON))"), "");
  // Point is unknown until this state switches too, and then it is there without a load of its
  // own.
  EXPECT_EQ(runIn(other, R"(
    assert(pb.type "korva.common.Point" == nil)
    assert(pb.unsafe.use "global")
    assert(pb.decode("korva.common.Point", pb.encode("korva.common.Point", {x = 1, y = 2})).y == 2)
  )"),
            "");
  // The shared set holds only COMMON, so Player is missing until the switch back to "local" brings
  // the first set into use again.
  EXPECT_EQ(run(R"(
    assert(pb.encode("korva.common.Point", {y = 2}) == "\16\2" and pb.type "korva.test.Player" == nil)
    assert(pb.unsafe.use "local")
    assert(pb.type "korva.test.Player" and pb.encode("korva.common.Point", {x = 1}) == "\8\1")
  )"),
            "");
  // One state's return to its own types must leave the other on the shared set.
  EXPECT_EQ(runIn(other, "assert(pb.encode('korva.common.Point', {x = 3}) == '\\8\\3')"), "");
  lua_close(other);
}

// Hooks let a script change a message after it is decoded or before it is encoded. States keep
// separate sets of types and options in one Lua state.
TEST_F(LuaPb, HooksAndStates) {
  // pb.hook returns the hook it replaces: nil the first time, the function when it is removed. A
  // hook that returns nothing leaves the table in place, with any changes made to it, while a
  // string returned for an Item takes the table's place. pb.load and pb.clear have to refuse
  // inside a hook, as the decode that called it is still using the types. pb.state returns the
  // state it replaces, which is how old and mine are kept. "\48\2" is field 6, colors, with the
  // number 2, so the restored enum_as_value option shows as well.
  EXPECT_EQ(run(R"(
    assert(pb.load(SCHEMA))
    local calls = {}
    assert(pb.hook("korva.common.Point", function(t) calls[#calls + 1] = t.x; t.sum = t.x + t.y end) == nil)
    -- Off by default.
    local p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {x = 1, y = 2}}))
    assert(#calls == 0 and p.pos.sum == nil)
    pb.option "enable_hooks"
    p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {pos = {x = 1, y = 2}}))
    assert(#calls == 1 and p.pos.sum == 3)
    -- A hook's result, when not nil, replaces the table.
    pb.hook("korva.test.Item", function(t) return t.name end)
    p = pb.decode("korva.test.Player", pb.encode("korva.test.Player", {items = {{name = "a"}, {name = "b"}}}))
    assert(p.items[1] == "a" and p.items[2] == "b")
    assert(type(pb.hook("korva.test.Item", nil)) == "function" and pb.hook("korva.test.Item") == nil)
    -- A hook cannot change the types under a running decode.
    pb.hook("korva.test.Item", function(t)
      local ok, _, why = pb.load(SCHEMA)
      assert(not ok and why:find("is running"), why)
      assert(not pcall(pb.clear))
    end)
    assert(pb.decode("korva.test.Player", pb.encode("korva.test.Player", {items = {{name = "a"}}})).items[1].name == "a")
    pb.hook("korva.test.Item", nil)
    pb.option "disable_hooks"

    -- Encode hooks run before a message or enum value is encoded.
    pb.encode_hook("korva.common.Point", function(v) if type(v) == "string" then return {x = tonumber(v)} end end)
    pb.encode_hook("korva.common.Color", function(v) if v == "CRIMSON" then return "RED" end end)
    pb.option "enable_enchooks"
    pb.option "encode_order"
    local wire = pb.encode("korva.test.Player", {pos = "9", colors = {"CRIMSON", "BLUE"}})
    pb.option "disable_enchooks"
    assert(wire == pb.encode("korva.test.Player", {pos = {x = 9}, colors = {"RED", "BLUE"}}))

    -- States: a fresh state knows no types; switching back restores them and their options.
    pb.option "enum_as_value"
    local old = pb.state(nil)
    assert(tostring(old):find("pb.State"))
    assert(pb.type("korva.test.Player") == nil)
    assert(pb.load(COMMON))
    local mine = pb.state(old)
    assert(pb.type("korva.test.Player") and pb.decode("korva.test.Player", "\48\2").colors[1] == 2)
    pb.state(mine)
    assert(pb.type("korva.test.Player") == nil and pb.type("korva.common.Point"))
    pb.state(old)
  )"),
            "");
}

// Writes with pb.buffer and reads the values back with pb.slice, using the same format letters on
// both sides, then checks nesting, inserted lengths and the errors for bad formats.
TEST_F(LuaPb, BufferWritesWireValues) {
  // The literal needs a delimiter of its own, since the Lua code contains a bracket followed by a
  // quote, which would end a plain raw string. An empty slice after unpacking shows that the
  // formats read as many bytes as they wrote. "v(vv(v))" gives 10, then length 4 for 1, 2 and the
  // inner value, which is length 1 and 3. "#" with offset 1 counts the three bytes behind the
  // first and inserts 3 there: "\8\3\1\2\3". The largest unsigned value comes back as 2^64, the
  // nearest double.
  EXPECT_EQ(run(R"lua(
    local buffer = require "pb.buffer"
    assert(buffer == pb.buffer)
    local b = buffer.new("ab", "c")
    assert(#b == 3 and b:result() == "abc" and tostring(b):find("pb.Buffer"))
    b:reset()
    b:pack("vdqsbfFijuxyIJUXY", 300, 1, 2, "hi", true, 0.5, 0.25, -1, -1, 7, 9, -9, "#-2", -3, "#18446744073709551615", 5, -6)
    local s = pb.slice.new(b)
    local got = {s:unpack("vdqsbfFijuxyIJUXY")}
    local want = {300, 1, 2, "hi", true, 0.5, 0.25, -1, -1, 7, 9, -9, -2, -3, 2^64, 5, -6}
    for i = 1, #want do assert(got[i] == want[i], i .. ": " .. tostring(got[i])) end
    assert(#s == 0)

    -- "()" nests a length-delimited value; "#" inserts the length of what follows an offset.
    b = buffer.new():pack("v(vv(v))", 10, 1, 2, 3)
    assert(b:result() == "\10\4\1\2\1\3", b:tohex())
    b = buffer.new("\8"):pack("vvv", 1, 2, 3):pack("#", 1)
    assert(b:result() == "\8\3\1\2\3" and b:tohex(1, 2) == "08 03" and b:result(-2) == "\2\3")
    b:delete()
    assert(#b == 0)
    raises("", "invalid formater: 'z'", b.pack, b, "z", 1)
    raises("", "unmatch '(' in format", b.pack, b, "(v", 1)
    raises("", "unexpected ')' in format", buffer.pack, "v)", 1)
    -- The module forms: buffer(...) makes a buffer, buffer.pack gives a string.
    assert(buffer("a", "b"):result() == "ab" and buffer.pack("vs", 1, "x") == "\1\1x")
    -- pb.encode can append to a buffer.
    assert(pb.load(SCHEMA))
    b = buffer.new("x")
    assert(pb.encode("korva.common.Point", {x = 1}, b) == b and b:result() == "x\8\1")
  )lua"),
            "");
}

// A slice reads from a view of its bytes. enter() narrows the view to a nested value and leave()
// returns to the outer one, behind that value. Positions count from 1.
TEST_F(LuaPb, SliceReadsNestedViewsAndSurvivesBadInput) {
  // The wire bytes are 10, 2, 1, 2, 99. After reading 10, enter() takes 2 as a length and narrows
  // the view to bytes 3 and 4, which level(2) reports as 3, 3 and 4; after leave() the next value
  // is 99. The damaged inputs are an unfinished varint, one longer than ten bytes, a length of 5
  // before two bytes, and a length of 2^32 - 1 before none. The slice is reset before each format,
  // because a successful read moves its position. Reading at the end of a view gives nil, not an
  // error.
  EXPECT_EQ(run(R"lua(
    local slice = require "pb.slice"
    local wire = pb.buffer.new():pack("v(vv)v", 10, 1, 2, 99):result()
    local s = slice.new(wire)
    assert(s:unpack("v") == 10)
    assert(s:enter() == s and s:level() == 2 and #s == 2)
    local p, i, j = s:level(2)
    assert(p == 3 and i == 3 and j == 4)
    assert(s:unpack("v@v") == 1 and select(2, s:unpack("*v@", 2)) == 3)
    local _, level = s:leave()
    assert(level == 1 and s:unpack("v") == 99 and #s == 0)
    -- "*" rewinds inside the view; "+" skips; "c" reads raw bytes.
    assert(select(2, s:unpack("*vv", 1)) == 2)
    assert(s:unpack("*+c", 1, 1, 2) == "\2\1")
    assert(s:reset("abc"):result(2) == "bc" and slice.new("abcdef", 2, 4):result() == "bcd")
    s:enter(2, 3)
    assert(s:result() == "bc")
    -- Decoding from a slice uses its current view.
    assert(pb.load(SCHEMA))
    local point = pb.encode("korva.common.Point", {x = 5})
    local outer = slice.new(pb.buffer.new():pack("s", point):result())
    outer:enter()
    assert(pb.decode("korva.common.Point", outer).x == 5)

    -- Truncated and hostile bytes give a value or a clean error naming the offset, never a crash or an
    -- over-read; at the end of the view a value reads as nil.
    local cases = {"\128", "\255\255\255\255\255\255\255\255\255\255\1", "\5ab", "\255\255\255\255\15", "\1\2\3"}
    for _, bytes in ipairs(cases) do
      local t = slice.new(bytes)
      for f in ("vdqsbfFijuxyIJUXY"):gmatch(".") do
        t:reset(bytes)
        local ok, v = pcall(t.unpack, t, f)
        assert(ok or v:find("invalid %w+ value at offset 1$"), v)
      end
      t:reset(bytes)
      pcall(t.enter, t)
      assert(#t <= #bytes)
      t:reset(bytes)
      raises("", "invalid sub string at offset 1", t.unpack, t, "c", 100)
    end
    local empty = slice.new("")
    assert(select("#", empty:unpack("v")) == 1 and empty:unpack("v") == nil and empty:unpack("c", 3) == nil)
    raises("", "bytes wireformat expected", function() slice.new("\5ab"):enter() end)
    assert(slice.new("ab"):unpack("v@", 5) == 97)
    -- The module forms: slice(...) makes a slice, slice.unpack reads a string.
    assert(slice("\1\2"):unpack("vv") == 1 and select(2, slice.unpack("\1\2", "vv")) == 2)
    local t = slice.new("\1\2")
    raises("", "level (5) exceed max level 1", t.leave, t, 5)
    t:delete()
    assert(#t == 0 and t:unpack("v") == nil)
  )lua"),
            "");
}

TEST_F(LuaPb, ConvIoAndUnsafe) {
  // Lies in the suite's directory, so it is removed along with the descriptor sets.
  const fs::path file = s_dir / "io.bin";
  setGlobal("FILE", file.string());
  // The sint conversions interleave the signs: -1 becomes 1, -2 becomes 3, and -2^62 becomes 2^63
  // - 1, which needs the string option to be seen exactly. io.dump writes its arguments one after
  // another, numbers as text, so "a\0", "b" and 5 read back as "a\0b5". touserdata hands out the
  // address of the string's bytes without keeping the string alive; the local `bytes` does that
  // while p is in use. The first value unpacked from it is 16, the tag of y.
  EXPECT_EQ(run(R"lua(
    local conv = require "pb.conv"
    assert(conv.encode_uint32(-1) == 4294967295 and conv.decode_int32(4294967295) == -1)
    assert(conv.encode_sint32(-1) == 1 and conv.decode_sint32(3) == -2)
    pb.option "int64_as_string"
    assert(conv.encode_sint64("#-4611686018427387904") == "#9223372036854775807")
    pb.option "int64_as_number"
    assert(conv.decode_sint64(1) == -1)
    assert(conv.encode_float(1) == 0x3f800000 and conv.decode_float(0x3f800000) == 1)
    assert(conv.decode_double(conv.encode_double(-2.5)) == -2.5)
    -- A double's bit pattern rarely fits a Lua number: it comes as a "#" string and reads back exactly.
    assert(conv.encode_double(0.1) == "#4591870180066957722" and conv.decode_double(conv.encode_double(0.1)) == 0.1)

    local io = require "pb.io"
    assert(io.dump(FILE, "a\0", pb.buffer.new("b"), 5) == true)
    assert(io.read(FILE) == "a\0b5")
    local none, why = io.read(FILE .. ".missing")
    assert(none == nil and why:find("Failed to open"), why)

    assert(pb.load(SCHEMA))
    local unsafe = require "pb.unsafe"
    local bytes = pb.encode("korva.common.Point", {y = 6})
    local p, length = unsafe.touserdata(bytes)
    assert(length == #bytes and unsafe.decode("korva.common.Point", p, #bytes).y == 6)
    assert(unsafe.slice(p, #bytes):unpack("vv") == 16)
  )lua"),
            "");
}

// Kept outside Lua because the finalizers write to it during lua_close, after which nothing can be
// read from the state any more.
std::string s_reports;

// report(text): appends text to s_reports, for Lua code that runs while its state closes.
int report(lua_State* L) {
  // The newline separates the reports, so that the test can compare them in the order they were
  // made.
  s_reports += std::string(luaL_optstring(L, 1, "")) + "\n";
  return 0;
}

// Finalizers run when the Lua state closes, those of userdata older than the module's state after it;
// using the module from them then raises an error instead of touching freed types.
TEST_F(LuaPb, FinalizersMayUseTheModuleWhileTheStateCloses) {
  // A state of its own, since closing it is what is tested; the fixture closes L itself in
  // TearDown.
  lua_State* closing = luaL_newstate();
  luaL_openlibs(closing);
  lua_pushcfunction(closing, report);
  lua_setglobal(closing, "report");
  // Makes a userdata whose finalizer calls the module and reports the outcome. The global
  // `anchors` keeps it from being collected before the state closes. `pb` is looked up only when
  // the finalizer runs, so the chunk can be run before the module exists.
  const char* finalizer = R"(
    local use = function()
      report(tostring(select(2, pcall(function() return pb.decode("korva.common.Point", "\8\5").x end))))
      report(tostring(pcall(function() return pb.buffer.new("x"):result() .. pb.slice.new("y"):result() end)))
    end
    anchors = anchors or {}
    anchors[#anchors + 1] = newproxy(true)
    getmetatable(anchors[#anchors]).__gc = use
  )";
  // Run once before the module is opened and once after. Lua finalizes userdata in the reverse
  // order of creation when it closes, so this older one has its turn after the module's own state
  // is gone.
  ASSERT_EQ(luaL_dostring(closing, finalizer), 0);
  luaopen_pb(closing);
  lua_setglobal(closing, "pb");
  // The temporaries live until the call returns, and Lua makes its own copy of the bytes, so
  // nothing is left pointing into them.
  lua_pushlstring(closing, readFile(s_dir / "test.pb").data(), readFile(s_dir / "test.pb").size());
  lua_setglobal(closing, "SCHEMA");
  ASSERT_EQ(luaL_dostring(closing, "assert(pb.load(SCHEMA))"), 0);
  // The younger userdata is finalized first, while the module's types are still there.
  ASSERT_EQ(luaL_dostring(closing, finalizer), 0);

  // Cleared right before the close, so that only what the finalizers report is compared.
  s_reports.clear();
  lua_close(closing);
  // The younger finalizer reports first: the decoded x of 5 and true for the buffer and slice
  // call, which make seven characters with their newlines.
  EXPECT_EQ(s_reports.substr(0, 7), "5\ntrue\n") << s_reports;
  // The older one must report the module's error. The search starts behind the first line, "5" and
  // its newline.
  EXPECT_NE(s_reports.find("Failed to use the pb state: it has been freed", 2), std::string::npos)
      << s_reports;
}

// A compiler written in Lua builds descriptor tables and encodes them with the module itself, after
// loading descriptor.proto: the descriptor set protoc wrote decodes to tables that encode back into a
// set that loads and works the same.
TEST_F(LuaPb, EncodesDescriptorSetsFromTables) {
  // DESCRIPTOR defines FileDescriptorSet, so SCHEMA can be decoded like any other message. protoc
  // writes a file after those it imports, which makes the last one test.proto. `want` is encoded
  // while the original types are loaded. pb.state(nil) then drops them, so that decoding it can
  // only succeed with the types from the set encoded here.
  EXPECT_EQ(run(R"lua(
    assert(pb.load(DESCRIPTOR) and pb.load(SCHEMA))
    local set = pb.decode(".google.protobuf.FileDescriptorSet", SCHEMA)
    local file = set.file[#set.file]
    assert(file.name == "test.proto" and file.package == "korva.test" and file.syntax == "proto3")
    local player
    for _, m in ipairs(file.message_type) do if m.name == "Player" then player = m end end
    assert(player.field[1].name == "name" and player.field[1].type == "TYPE_STRING")
    assert(player.field[1].label == "LABEL_OPTIONAL" and player.oneof_decl[1].name == "reward")
    local bytes = pb.encode(".google.protobuf.FileDescriptorSet", set)
    local want = pb.encode("korva.test.Player", {name = "a", pos = {x = 1}, stats = {hp = 2}, gold = 3})
    pb.state(nil)
    assert(pb.load(bytes))
    local got = pb.decode("korva.test.Player", want)
    assert(got.name == "a" and got.pos.x == 1 and got.stats.hp == 2 and got.reward == "gold")
  )lua"),
            "");
}

}  // namespace
