#pragma once

// The "pb" Lua module: protocol buffer messages as Lua tables, for message types read at run time from
// serialised FileDescriptorSets (what `protoc -o out.pb --include_imports x.proto` writes).
//
//   pb.load(bytes)            -> true | false, message   adds the files of a descriptor set; a file that
//                                                       is already loaded is skipped if identical and
//                                                       refused if different; a failed load adds nothing
//   pb.encode(type, table)    -> string                 raises an error on a bad table
//   pb.decode(type, bytes)    -> table                  raises "Failed to decode '<type>': ..." on bad bytes
//   pb.clear()                                         forgets every loaded type
//
// load and clear refuse to run inside an encode or decode (from a finalizer the garbage collector ran
// meanwhile): load returns false and a message, clear raises an error. Once the state is closing and the
// module's types are freed, every function raises an error.
//
// Type names are full names ("game.Player"), with or without a leading ".". All loaded types live in one
// pool per Lua state, shared by every table this function returns in that state.
//
// Lua values of each field kind, both ways:
// - integers (all 32- and 64-bit kinds): Lua numbers that must be whole and in range; 64-bit fields also
//   take decimal strings on encode ("-9223372036854775808"). Decode always gives numbers, and a Lua
//   number is a double: 64-bit values beyond 2^53 lose precision on decode, and numbers beyond 2^53 given
//   on encode are already rounded (pass a decimal string to encode such values exactly).
// - float, double: numbers; bool: booleans; string, bytes: Lua strings, binary safe (proto3 strings must
//   be valid UTF-8).
// - enums: encode takes a value name or a number; decode gives the name, or the number when the value is
//   not declared (open enums). Closed (proto2) enums accept declared values only.
// - nested messages: tables; repeated fields: sequences; maps: tables keyed by the key values.
// - oneof: encode sets the member present in the table (two members present is an error); decode sets
//   only the active member.
//
// Decode gives every field that has no notion of presence, even at its default value: proto3 scalars,
// strings and enums appear as 0, false, "", or the enum's first value, and repeated fields and maps
// always appear as tables, possibly empty. A field with presence (message fields, oneof members, proto3
// `optional`, every proto2 singular field) is nil unless it was set. Unknown fields are dropped.
//
// Encode errors name the field and, for unknown fields, the message type. Keys that name no field of
// the message are errors, as are tables nested more than 100 messages deep (cycles included).

struct lua_State;

// Opens the "pb" module and leaves its table on the stack.
extern "C" int luaopen_pb(lua_State* L);
