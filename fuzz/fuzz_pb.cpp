// libFuzzer target for the "pb" module: whatever the bytes, pb.decode of a fixed game schema (and a
// re-encode of what it gives), the slice reader and pb.load of the bytes as a descriptor set end in a
// result or a Lua error, never a crash. The first byte picks the entry point and the decode options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "binding/pb/LuaPb.h"

namespace {

constexpr const char* kSetup = R"lua(
  package.path = KORVA_FIXTURES .. "/?.lua;" .. package.path
  package.loaded.pb = pb
  local compiler = require "textschema"
  local f = assert(io.open(KORVA_FIXTURES .. "/game.proto", "rb"))
  assert(compiler.load(f:read("*a")))
  f:close()
  assert(compiler.load([[syntax = "proto2"; package fz;
    message Node { optional int64 id = 1 [default = -5]; repeated Node kids = 2; map<int32, string> names = 3;
                   repeated sint64 packed = 4 [packed = true]; optional bytes raw = 5; optional double d = 6; } ]]))
  local slice = pb.slice
  local defaults = {"auto_default_values", "use_default_values", "use_default_metatable", "no_default_values"}
  local int64s = {"int64_as_number", "int64_as_string", "int64_as_hexstring"}
  -- flavour picks the options of a decode: how defaults are given, the int64 form, default messages.
  function FUZZ(mode, bytes, flavour)
    if mode == 0 then
      pb.state(nil)
      pb.load(bytes)
      for name in pb.types() do pcall(pb.decode, name, bytes) end
      pb.state(BASE)
    elseif mode == 1 then
      local s = slice.new(bytes)
      for _ = 1, 64 do
        if #s == 0 then break end
        local ok, v = pcall(s.unpack, s, "v")
        if not ok or v == nil then break end
        -- A value cut short is an error; reading ends there.
        local read = v % 8 == 2 and s.enter or function() return s:unpack(v % 8 == 1 and "q" or "d") end
        if not pcall(read, s) then break end
      end
    else
      pb.option(defaults[flavour % 4 + 1])
      pb.option(int64s[math.floor(flavour / 4) % 3 + 1])
      pb.option(flavour >= 48 and "decode_default_message" or "no_decode_default_message")
      for _, t in ipairs({"game.Login", "fz.Node"}) do
        local ok, msg = pcall(pb.decode, t, bytes)
        if ok then assert(pcall(pb.encode, t, msg)) end
        pcall(pb.unpack, t, bytes)
      end
      pb.option "auto_default_values"
      pb.option "int64_as_number"
      pb.option "no_decode_default_message"
    end
  end
  BASE = pb.state()
)lua";

// Lua's memory from malloc, so the leak checker sees the pointers Lua objects hold (LuaJIT's own
// allocator maps memory the checker does not scan).
void* allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

lua_State* setup() {
  lua_State* L = lua_newstate(allocate, nullptr);
  if (L == nullptr) L = luaL_newstate();
  // Compiled traces keep pointers in machine code the checker does not scan either; interpreting also
  // keeps runs repeatable.
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  luaL_openlibs(L);
  luaopen_pb(L);
  lua_setglobal(L, "pb");
  lua_pushstring(L, KORVA_FIXTURES);
  lua_setglobal(L, "KORVA_FIXTURES");
  if (luaL_dostring(L, kSetup) != 0) {
    std::fprintf(stderr, "fuzz_pb setup failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return L;
}

lua_State* g_L = nullptr;

// Closes the state at exit, so what is still allocated then is a leak and not the live state.
void closeState() {
  lua_close(g_L);
  g_L = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_L == nullptr) {
    g_L = setup();
    std::atexit(closeState);
  }
  lua_State* L = g_L;
  if (size == 0) return 0;
  lua_getglobal(L, "FUZZ");
  lua_pushinteger(L, data[0] % 3);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
  lua_pushinteger(L, data[0] / 3);
  if (lua_pcall(L, 3, 0, 0) != 0) {
    // A decode result that does not encode back is a fault; any other error is the input's.
    std::fprintf(stderr, "fuzz_pb: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  // Free this input's garbage now, so the leak check sees only what was really lost.
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
