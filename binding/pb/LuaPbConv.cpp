// pb.conv: integer conversions of the wire format. Arguments are numbers or integer text ("#123",
// "-0x7f"); the 64-bit results follow the int64_as_* option.

#include "binding/pb/LuaPbState.h"

#include <cstring>

namespace korva::binding::pb {

namespace {

// currentState leaves one value on the stack, so the option is copied out before that value is
// popped.
Int64As int64Option(lua_State* L) {
  const Int64As as = currentState(L).options.int64As;
  lua_pop(L, 1);
  return as;
}

// A 32-bit signed value as the wire carries it: sign-extended to 64 bits, so negative values read as
// "#1844674407370955..." under the string options.
int encodeInt32(lua_State* L) {
  const auto v = static_cast<int32_t>(checkInteger(L, 1));
  pushWire64(L, static_cast<uint64_t>(static_cast<int64_t>(v)), int64Option(L));
  return 1;
}
int encodeUint32(lua_State* L) {
  lua_pushnumber(L, static_cast<uint32_t>(checkInteger(L, 1)));
  return 1;
}
int encodeSint32(lua_State* L) {
  lua_pushnumber(L, zigzag32(static_cast<int32_t>(checkInteger(L, 1))));
  return 1;
}
int decodeSint32(lua_State* L) {
  lua_pushnumber(L, unzigzag32(static_cast<uint32_t>(checkInteger(L, 1))));
  return 1;
}
int encodeSint64(lua_State* L) {
  const uint64_t v = zigzag(static_cast<int64_t>(checkInteger(L, 1)));
  pushInt64(L, v, false, int64Option(L));
  return 1;
}
int decodeSint64(lua_State* L) {
  const int64_t v = unzigzag(checkInteger(L, 1));
  pushInt64(L, static_cast<uint64_t>(v), true, int64Option(L));
  return 1;
}
int encodeFloat(lua_State* L) {
  const float x = static_cast<float>(luaL_checknumber(L, 1));
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  lua_pushnumber(L, bits);
  return 1;
}
int decodeFloat(lua_State* L) {
  const uint32_t bits = static_cast<uint32_t>(checkInteger(L, 1));
  float x;
  std::memcpy(&x, &bits, 4);
  lua_pushnumber(L, x);
  return 1;
}
int encodeDouble(lua_State* L) {
  const double x = luaL_checknumber(L, 1);
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // A bit pattern rarely fits a Lua number: give it as a "#" string unless asked for numbers.
  const Int64As as = int64Option(L);
  pushInt64(L, bits, false, as == Int64As::Number ? Int64As::String : as);
  return 1;
}
int decodeDouble(lua_State* L) {
  const uint64_t bits = checkInteger(L, 1);
  double x;
  std::memcpy(&x, &bits, 8);
  lua_pushnumber(L, x);
  return 1;
}

}  // namespace

int openConv(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"encode_int32", encodeInt32},
      {"decode_int32", encodeInt32},
      {"encode_uint32", encodeUint32},
      {"decode_uint32", encodeUint32},
      {"encode_sint32", encodeSint32},
      {"decode_sint32", decodeSint32},
      {"encode_sint64", encodeSint64},
      {"decode_sint64", decodeSint64},
      {"encode_float", encodeFloat},
      {"decode_float", decodeFloat},
      {"encode_double", encodeDouble},
      {"decode_double", decodeDouble},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

}  // namespace korva::binding::pb
