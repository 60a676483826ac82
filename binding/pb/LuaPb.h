#pragma once

// The "pb" Lua module: protobuf messages as Lua tables, for message types loaded at run time from
// serialised FileDescriptorSets (`protoc -o`, or a .proto compiler written in Lua). The API and what
// it does are described in binding/pb/README.md. Opening "pb" also opens its submodules into
// package.loaded: "pb.slice", "pb.buffer", "pb.conv", "pb.io" and "pb.unsafe".

struct lua_State;

// Opens the "pb" module and leaves its table on the stack.
extern "C" int luaopen_pb(lua_State* L);
// Open one submodule each and leave its table on the stack.
extern "C" int luaopen_pb_slice(lua_State* L);
extern "C" int luaopen_pb_buffer(lua_State* L);
extern "C" int luaopen_pb_conv(lua_State* L);
extern "C" int luaopen_pb_io(lua_State* L);
extern "C" int luaopen_pb_unsafe(lua_State* L);
