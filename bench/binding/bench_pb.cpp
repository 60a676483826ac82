// The "pb" module's encode and decode of a ~1 KB game message (nested messages, 20 repeated items, 50
// packed ints, strings, an int64) against libprotobuf in the same run: its dynamic-message parse of the
// same bytes followed by a reflection walk that reads every field (decode), and a reflection walk that
// reads every field followed by a serialize (encode) -- the same work of building or reading a whole tree.
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "binding/pb/LuaPb.h"

namespace {

namespace gpb = google::protobuf;

// bench.proto, built in code: no protoc needed to run the benchmark.
gpb::FileDescriptorProto benchFile() {
  gpb::FileDescriptorProto file;
  file.set_name("bench.proto");
  file.set_package("bench");
  // In proto3 a repeated numeric field is packed unless told otherwise, so history gets its packed
  // encoding with no option set on the field.
  file.set_syntax("proto3");
  // Appends one field to m. typeName is needed for message fields alone; its leading dot makes the
  // name fully qualified, so ".bench.Vec3" resolves from the root and not relative to the
  // enclosing message.
  auto field = [](gpb::DescriptorProto* m, const char* name, int number, gpb::FieldDescriptorProto::Type type,
                  const char* typeName = nullptr, bool repeated = false) {
    auto* f = m->add_field();
    f->set_name(name);
    f->set_number(number);
    f->set_type(type);
    f->set_label(repeated ? gpb::FieldDescriptorProto::LABEL_REPEATED
                          : gpb::FieldDescriptorProto::LABEL_OPTIONAL);
    if (typeName) f->set_type_name(typeName);
  };
  using T = gpb::FieldDescriptorProto;
  auto* vec = file.add_message_type();
  vec->set_name("Vec3");
  field(vec, "x", 1, T::TYPE_FLOAT);
  field(vec, "y", 2, T::TYPE_FLOAT);
  field(vec, "z", 3, T::TYPE_FLOAT);
  auto* item = file.add_message_type();
  item->set_name("Item");
  field(item, "id", 1, T::TYPE_INT32);
  field(item, "count", 2, T::TYPE_INT32);
  field(item, "name", 3, T::TYPE_STRING);
  field(item, "bound", 4, T::TYPE_BOOL);
  auto* player = file.add_message_type();
  player->set_name("PlayerState");
  field(player, "uid", 1, T::TYPE_INT64);
  field(player, "name", 2, T::TYPE_STRING);
  field(player, "level", 3, T::TYPE_INT32);
  field(player, "pos", 4, T::TYPE_MESSAGE, ".bench.Vec3");
  field(player, "dir", 5, T::TYPE_MESSAGE, ".bench.Vec3");
  field(player, "items", 6, T::TYPE_MESSAGE, ".bench.Item", true);
  field(player, "history", 7, T::TYPE_INT32, nullptr, true);
  field(player, "guild", 8, T::TYPE_STRING);
  field(player, "gold", 9, T::TYPE_DOUBLE);
  field(player, "tags", 10, T::TYPE_STRING, nullptr, true);
  field(player, "online", 11, T::TYPE_BOOL);
  return file;
}

// A Lua chunk that returns the message as a table. Its keys must match the field names built in
// benchFile. uid is too large for 32 bits but well below 2^53, so a Lua number held as a double
// still carries it exactly.
constexpr const char* kMessage = R"lua(
  local items = {}
  for i = 1, 20 do
    items[i] = {id = 1000 + i, count = i * 3, name = "item_" .. i .. "_sword_of_the_north", bound = i % 2 == 0}
  end
  local history = {}
  for i = 1, 50 do history[i] = i * 37 end
  return {uid = 123456789012, name = "Player_Number_One", level = 42, pos = {x = 1.5, y = -2.25, z = 10},
          dir = {x = 0, y = 1, z = 0}, items = items, history = history,
          guild = "The Knights of the Round Table", gold = 98765.5, tags = {"vip", "pvp", "raid", "daily", "new"},
          online = true}
)lua";

// Holds both sides of the comparison: a Lua state with the pb module loaded, and a libprotobuf
// pool with the same schema. The bytes encoded once by the Lua side are what both decoders read.
struct Fixture {
  lua_State* L = nullptr;
  int encodeRef = 0;
  int decodeRef = 0;
  int bytesRef = 0;
  std::string bytes;

  // Declaration order matters here: members are destroyed in reverse, so the factory goes before
  // the pool its types come from.
  gpb::DescriptorPool pool;
  std::unique_ptr<gpb::DynamicMessageFactory> factory;
  // Owned by the factory. Messages made with New() must be gone before the factory is.
  const gpb::Message* prototype = nullptr;

  Fixture() {
    // One descriptor feeds both sides: serialized as a set for pb.load, and built directly into
    // the pool.
    gpb::FileDescriptorSet set;
    *set.add_file() = benchFile();
    const std::string schema = set.SerializeAsString();
    pool.BuildFile(set.file(0));
    factory = std::make_unique<gpb::DynamicMessageFactory>(&pool);
    prototype = factory->GetPrototype(pool.FindMessageTypeByName("bench.PlayerState"));

    L = luaL_newstate();
    luaL_openlibs(L);
    // Called directly as a C function, so the module table it leaves on the stack is what the next
    // line stores as the global pb.
    luaopen_pb(L);
    lua_setglobal(L, "pb");
    lua_getglobal(L, "pb");
    lua_getfield(L, -1, "load");
    lua_pushlstring(L, schema.data(), schema.size());
    lua_call(L, 1, 1);
    // Without the schema no benchmark here can run, so a false result from pb.load ends the
    // process.
    if (!lua_toboolean(L, -1)) std::abort();
    lua_settop(L, 0);
    luaL_loadstring(L, kMessage);
    lua_call(L, 0, 1);
    lua_setglobal(L, "MESSAGE");
    // The outer chunk runs once and returns a closure with pb and the message as upvalues, so the
    // timed call takes no arguments and does no global lookups.
    luaL_loadstring(
        L, "local pb, m = pb, MESSAGE return function() return pb.encode('bench.PlayerState', m) end");
    lua_call(L, 0, 1);
    encodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_loadstring(L, "local pb = pb return function(b) return pb.decode('bench.PlayerState', b) end");
    lua_call(L, 0, 1);
    decodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_rawgeti(L, LUA_REGISTRYINDEX, encodeRef);
    lua_call(L, 0, 1);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // The pointer from lua_tolstring belongs to the Lua string, so the bytes are copied while that
    // string is still on the stack; luaL_ref then pops it.
    bytes.assign(s, n);
    // Scripts get their bytes as a Lua string already: the benchmark passes the same one each time.
    bytesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
  }
  ~Fixture() { lua_close(L); }
};

Fixture& fixture() {
  // Built on first use. The benchmarks call fixture() ahead of their loops, so the setup is not
  // timed.
  static Fixture f;
  return f;
}

// Reads every field of a message, recursively, the way a script reads a decoded table.
double walk(const gpb::Message& m) {
  const gpb::Reflection* r = m.GetReflection();
  const gpb::Descriptor* d = m.GetDescriptor();
  double sum = 0;
  for (int i = 0; i < d->field_count(); ++i) {
    const gpb::FieldDescriptor* f = d->field(i);
    // A singular field counts as one element, so one loop serves both kinds. An unset singular
    // field is still read and yields its default.
    const int n = f->is_repeated() ? r->FieldSize(m, f) : 1;
    for (int k = 0; k < n; ++k) {
      const bool rep = f->is_repeated();
      switch (f->cpp_type()) {
        case gpb::FieldDescriptor::CPPTYPE_INT32:
          sum += rep ? r->GetRepeatedInt32(m, f, k) : r->GetInt32(m, f);
          break;
        case gpb::FieldDescriptor::CPPTYPE_INT64:
          sum += static_cast<double>(rep ? r->GetRepeatedInt64(m, f, k) : r->GetInt64(m, f));
          break;
        case gpb::FieldDescriptor::CPPTYPE_FLOAT:
          sum += rep ? r->GetRepeatedFloat(m, f, k) : r->GetFloat(m, f);
          break;
        case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
          sum += rep ? r->GetRepeatedDouble(m, f, k) : r->GetDouble(m, f);
          break;
        case gpb::FieldDescriptor::CPPTYPE_BOOL:
          sum += rep ? r->GetRepeatedBool(m, f, k) : r->GetBool(m, f);
          break;
        case gpb::FieldDescriptor::CPPTYPE_STRING: {
          // Reflection returns a reference either to the stored string or to scratch, so scratch
          // must outlive the size() call.
          std::string scratch;
          sum += static_cast<double>(
              (rep ? r->GetRepeatedStringReference(m, f, k, &scratch) : r->GetStringReference(m, f, &scratch))
                  .size());
          break;
        }
        case gpb::FieldDescriptor::CPPTYPE_MESSAGE:
          // The recursion ends because Vec3 and Item hold no messages. A type containing itself
          // would recurse without end, since GetMessage on an unset field returns a default
          // instance.
          sum += walk(rep ? r->GetRepeatedMessage(m, f, k) : r->GetMessage(m, f));
          break;
        default:
          break;
      }
    }
  }
  return sum;
}

void BM_PbDecode(benchmark::State& state) {
  Fixture& f = fixture();
  lua_State* L = f.L;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.decodeRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.bytesRef);
    // Success leaves the decoded table and failure leaves the error message, one value either way,
    // so the single pop keeps the stack level across iterations.
    if (lua_pcall(L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  state.counters["bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(BM_PbDecode);

void BM_PbDecode_Baseline(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // A new message per iteration puts allocation and release inside the timing, as the Lua side
    // builds a new table per decode.
    std::unique_ptr<gpb::Message> m(f.prototype->New());
    if (!m->ParseFromString(f.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(walk(*m));
  }
}
BENCHMARK(BM_PbDecode_Baseline);

void BM_PbEncode(benchmark::State& state) {
  Fixture& f = fixture();
  lua_State* L = f.L;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.encodeRef);
    if (lua_pcall(L, 0, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
}
BENCHMARK(BM_PbEncode);

void BM_PbEncode_Baseline(benchmark::State& state) {
  Fixture& f = fixture();
  std::unique_ptr<gpb::Message> m(f.prototype->New());
  // Parsed once outside the loop, so only the walk and the serialize are timed. The walk stands
  // for the field reads pb.encode does on its table.
  m->ParseFromString(f.bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk(*m));
    // Declared inside the loop so that each pass pays for growing its output buffer.
    std::string out;
    m->SerializeToString(&out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PbEncode_Baseline);

}  // namespace
