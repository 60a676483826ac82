#include "binding/pb/LuaPb.h"

#include "binding/pb/PbSchema.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include <cassert>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Every entry point below follows one rule: the work happens in a function that catches every C++
// exception and leaves either its result or an error message on the Lua stack, and only after that
// function has returned (so no C++ object is alive and no catch block is active) does the entry point
// raise the Lua error.
//
// Those functions are not noexcept: any Lua call that allocates may raise a Lua error itself (out of
// memory, or an error from a finalizer the collector ran). On x64 LuaJIT unwinds such an error through
// C++ frames like an exception, running destructors; a noexcept frame would end the process instead.

namespace korva::binding {

namespace {

namespace gpb = google::protobuf;
using gpb::Descriptor;
using gpb::FieldDescriptor;
using gpb::Message;
using gpb::Reflection;

// Deepest nesting of messages that encode and decode accept; the same limit the wire parser applies.
constexpr int kMaxDepth = 100;

constexpr const char* kSchemaMetatable = "korva.pb.schema";
// Its address is the registry key of the state's schema.
const char kSchemaKey = 0;

// An encode or decode failure; what() is the text after "Failed to <op> '<type>': ".
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.14g", value);
  return text;
}

bool isProto3String(const FieldDescriptor* field) {
  return field->type() == FieldDescriptor::TYPE_STRING &&
         field->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
}

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// What a field takes from Lua, as error messages say it.
std::string expectedValue(const FieldDescriptor* field) {
  switch (field->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
    case FieldDescriptor::TYPE_GROUP:
      return "a table (" + field->message_type()->full_name() + ")";
    case FieldDescriptor::TYPE_ENUM:
      return "a name or number of enum " + field->enum_type()->full_name();
    case FieldDescriptor::TYPE_STRING:
      return "a string";
    case FieldDescriptor::TYPE_BYTES:
      return "a string (bytes)";
    case FieldDescriptor::TYPE_BOOL:
      return "a boolean";
    default:
      break;
  }
  const bool wide = field->cpp_type() == FieldDescriptor::CPPTYPE_INT64 ||
                    field->cpp_type() == FieldDescriptor::CPPTYPE_UINT64;
  return std::string(wide ? "a number or decimal string (" : "a number (") + field->type_name() + ")";
}

// Fills messages from Lua tables. Reads tables with raw access only, so no Lua code runs meanwhile.
class Encoder {
 public:
  Encoder(lua_State* L, gpb::MessageFactory* factory) : m_L(L), m_factory(factory) {}

  // Sets the fields of message from the table at the absolute stack index.
  void fillMessage(int table, Message& message, int depth) {
    if (depth > kMaxDepth) {
      throw CodecError("messages are nested more than " + std::to_string(kMaxDepth) + " deep");
    }
    if (!lua_checkstack(m_L, 8)) throw CodecError("the Lua stack is exhausted");
    const Descriptor* type = message.GetDescriptor();
    lua_pushnil(m_L);
    while (lua_next(m_L, table) != 0) {
      const int key = lua_gettop(m_L) - 1;
      const int value = key + 1;
      if (lua_type(m_L, key) != LUA_TSTRING) {
        std::string where = m_path.empty() ? std::string() : "in field '" + pathText() + "' ";
        throw CodecError(std::string("a key of type ") + luaL_typename(m_L, key) + " " + where +
                         "names no field of message '" + type->full_name() + "'");
      }
      size_t length = 0;
      const char* name = lua_tolstring(m_L, key, &length);
      const FieldDescriptor* field = type->FindFieldByName(std::string(name, length));
      if (field == nullptr) {
        m_path.push_back({nullptr, key, 0});
        failUnknown(type);
      }
      m_path.push_back({field, 0, 0});
      if (field->is_map()) {
        setMap(message, field, value, depth);
      } else if (field->is_repeated()) {
        setRepeated(message, field, value, depth);
      } else {
        checkOneof(message, field);
        store(message, field, value, false, depth);
      }
      m_path.pop_back();
      lua_pop(m_L, 1);
    }
  }

 private:
  // One step of the path from the top message to the value being converted, for error messages.
  struct Step {
    const FieldDescriptor* field;  // nullptr: an unknown field, named by the string at `key`
    int key;                       // stack index of a map key, or 0
    lua_Integer element;           // 1-based position in a repeated field, or 0
  };

  std::string pathText() const {
    std::string text;
    for (const Step& step : m_path) {
      if (!text.empty()) text += '.';
      if (step.field == nullptr) {
        size_t length = 0;
        const char* name = lua_tolstring(m_L, step.key, &length);
        text.append(name, length);
        continue;
      }
      text += step.field->name();
      if (step.element > 0) text += '[' + std::to_string(step.element) + ']';
      if (step.key != 0) text += '[' + keyText(step.key) + ']';
    }
    return text;
  }

  std::string keyText(int index) const {
    switch (lua_type(m_L, index)) {
      case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(m_L, index, &length);
        return std::string(text, length);
      }
      case LUA_TNUMBER:
        return numberText(lua_tonumber(m_L, index));
      case LUA_TBOOLEAN:
        return lua_toboolean(m_L, index) ? "true" : "false";
      default:
        return luaL_typename(m_L, index);
    }
  }

  [[noreturn]] void fail(const FieldDescriptor* field, const std::string& what) const {
    const bool key =
        field != nullptr && field->containing_type()->options().map_entry() && field->number() == 1;
    if (m_path.empty()) throw CodecError(what);
    throw CodecError("field '" + pathText() + "'" + (key ? ": key " : " ") + what);
  }

  [[noreturn]] void failUnknown(const Descriptor* type) const {
    throw CodecError("unknown field '" + pathText() + "' in message '" + type->full_name() + "'");
  }

  [[noreturn]] void failType(const FieldDescriptor* field, int value) const {
    fail(field, "expects " + expectedValue(field) + ", got " + luaL_typename(m_L, value));
  }

  void checkOneof(const Message& message, const FieldDescriptor* field) const {
    const gpb::OneofDescriptor* oneof = field->containing_oneof();
    if (oneof == nullptr) return;
    const FieldDescriptor* set = message.GetReflection()->GetOneofFieldDescriptor(message, oneof);
    if (set != nullptr && set != field) {
      fail(field,
           "cannot be set together with '" + set->name() + "' (both in oneof '" + oneof->name() + "')");
    }
  }

  bool isSequence(int table, size_t length) const {
    size_t count = 0;
    lua_pushnil(m_L);
    while (lua_next(m_L, table) != 0) {
      ++count;
      lua_pop(m_L, 1);
    }
    return count == length;
  }

  void setRepeated(Message& message, const FieldDescriptor* field, int table, int depth) {
    if (lua_type(m_L, table) != LUA_TTABLE) {
      fail(field, "expects a sequence of " + expectedValue(field) + ", got " + luaL_typename(m_L, table));
    }
    const size_t length = lua_objlen(m_L, table);
    if (!isSequence(table, length)) fail(field, "expects a sequence, got a table with other keys");
    for (size_t i = 1; i <= length; ++i) {
      m_path.back().element = static_cast<lua_Integer>(i);
      lua_rawgeti(m_L, table, static_cast<int>(i));
      store(message, field, lua_gettop(m_L), true, depth);
      lua_pop(m_L, 1);
    }
    m_path.back().element = 0;
  }

  void setMap(Message& message, const FieldDescriptor* field, int table, int depth) {
    if (lua_type(m_L, table) != LUA_TTABLE) {
      fail(field, "expects a table (map), got " + std::string(luaL_typename(m_L, table)));
    }
    const Descriptor* entryType = field->message_type();
    const FieldDescriptor* keyField = entryType->map_key();
    const FieldDescriptor* valueField = entryType->map_value();
    const Reflection* reflection = message.GetReflection();
    lua_pushnil(m_L);
    while (lua_next(m_L, table) != 0) {
      const int key = lua_gettop(m_L) - 1;
      m_path.back().key = key;
      Message* entry = reflection->AddMessage(&message, field, m_factory);
      store(*entry, keyField, key, false, depth);
      store(*entry, valueField, key + 1, false, depth + 1);
      lua_pop(m_L, 1);
    }
    m_path.back().key = 0;
  }

  template <typename T>
  T integer(const FieldDescriptor* field, int value) const {
    constexpr bool kWide = sizeof(T) == 8;
    const int type = lua_type(m_L, value);
    if (type == LUA_TNUMBER) {
      const double number = lua_tonumber(m_L, value);
      if (std::trunc(number) != number) fail(field, "expects an integer, got " + numberText(number));
      // Bounds as doubles: the upper one is exclusive, as 2^63 and 2^64 are exact but out of range.
      const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
      const double lower = std::numeric_limits<T>::is_signed ? -upper : 0.0;
      if (!(number >= lower && number < upper)) {
        fail(field, "value " + numberText(number) + " is out of range for " + field->type_name());
      }
      return static_cast<T>(number);
    }
    if (kWide && type == LUA_TSTRING) {
      size_t length = 0;
      const char* text = lua_tolstring(m_L, value, &length);
      T result{};
      const auto [end, status] = std::from_chars(text, text + length, result);
      // from_chars reads no sign for unsigned types; a negative number is out of their range.
      const bool negative = !std::numeric_limits<T>::is_signed && length > 1 && text[0] == '-' &&
                            text[1] >= '0' && text[1] <= '9';
      if (status == std::errc::result_out_of_range || negative) {
        fail(field, "value " + std::string(text, length) + " is out of range for " + field->type_name());
      }
      if (status != std::errc() || end != text + length || length == 0) {
        fail(field, "expects a decimal integer, got '" + std::string(text, length) + "'");
      }
      return result;
    }
    failType(field, value);
  }

  int enumValue(const FieldDescriptor* field, int value) const {
    const gpb::EnumDescriptor* type = field->enum_type();
    if (lua_type(m_L, value) == LUA_TSTRING) {
      size_t length = 0;
      const char* name = lua_tolstring(m_L, value, &length);
      const gpb::EnumValueDescriptor* known = type->FindValueByName(std::string(name, length));
      if (known == nullptr) {
        fail(field, "has no value '" + std::string(name, length) + "' in enum " + type->full_name());
      }
      return known->number();
    }
    if (lua_type(m_L, value) != LUA_TNUMBER) failType(field, value);
    const int number = integer<int32_t>(field, value);
    // Closed enums cannot carry undeclared values; open ones keep them.
    const bool closed = type->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO2;
    if (closed && type->FindValueByNumber(number) == nullptr) {
      fail(field, "has no value " + std::to_string(number) + " in enum " + type->full_name());
    }
    return number;
  }

  std::string bytes(const FieldDescriptor* field, int value) const {
    if (lua_type(m_L, value) != LUA_TSTRING) failType(field, value);
    size_t length = 0;
    const char* text = lua_tolstring(m_L, value, &length);
    std::string result(text, length);
    if (isProto3String(field) && !isValidUtf8(result))
      fail(field, "expects valid UTF-8 (use bytes for binary data)");
    return result;
  }

  double number(const FieldDescriptor* field, int value) const {
    if (lua_type(m_L, value) != LUA_TNUMBER) failType(field, value);
    return lua_tonumber(m_L, value);
  }

  // Converts the Lua value at the stack index and sets it in (or, repeated, adds it to) the field.
  void store(Message& message, const FieldDescriptor* field, int value, bool add, int depth) {
    const Reflection* r = message.GetReflection();
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: {
        const int32_t v = integer<int32_t>(field, value);
        add ? r->AddInt32(&message, field, v) : r->SetInt32(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_INT64: {
        const int64_t v = integer<int64_t>(field, value);
        add ? r->AddInt64(&message, field, v) : r->SetInt64(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT32: {
        const uint32_t v = integer<uint32_t>(field, value);
        add ? r->AddUInt32(&message, field, v) : r->SetUInt32(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT64: {
        const uint64_t v = integer<uint64_t>(field, value);
        add ? r->AddUInt64(&message, field, v) : r->SetUInt64(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_DOUBLE: {
        const double v = number(field, value);
        add ? r->AddDouble(&message, field, v) : r->SetDouble(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_FLOAT: {
        const double v = number(field, value);
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
          fail(field, "value " + numberText(v) + " is out of range for float");
        }
        add ? r->AddFloat(&message, field, static_cast<float>(v))
            : r->SetFloat(&message, field, static_cast<float>(v));
        break;
      }
      case FieldDescriptor::CPPTYPE_BOOL: {
        if (lua_type(m_L, value) != LUA_TBOOLEAN) failType(field, value);
        const bool v = lua_toboolean(m_L, value) != 0;
        add ? r->AddBool(&message, field, v) : r->SetBool(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_ENUM: {
        const int v = enumValue(field, value);
        add ? r->AddEnumValue(&message, field, v) : r->SetEnumValue(&message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        std::string v = bytes(field, value);
        add ? r->AddString(&message, field, std::move(v)) : r->SetString(&message, field, std::move(v));
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE: {
        if (lua_type(m_L, value) != LUA_TTABLE) failType(field, value);
        Message* nested =
            add ? r->AddMessage(&message, field, m_factory) : r->MutableMessage(&message, field, m_factory);
        fillMessage(value, *nested, depth + 1);
        break;
      }
    }
  }

  lua_State* m_L;
  gpb::MessageFactory* m_factory;
  std::vector<Step> m_path;
};

// Builds Lua tables from messages.
class Decoder {
 public:
  explicit Decoder(lua_State* L) : m_L(L) {}

  // Pushes a table with the fields of message.
  void pushMessage(const Message& message, int depth) {
    if (depth > kMaxDepth) {
      throw CodecError("messages are nested more than " + std::to_string(kMaxDepth) + " deep");
    }
    if (!lua_checkstack(m_L, 8)) throw CodecError("the Lua stack is exhausted");
    const Descriptor* type = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    lua_createtable(m_L, 0, type->field_count());
    for (int i = 0; i < type->field_count(); ++i) {
      const FieldDescriptor* field = type->field(i);
      if (!field->is_repeated() && field->has_presence() && !r->HasField(message, field)) continue;
      lua_pushlstring(m_L, field->name().data(), field->name().size());
      if (field->is_map()) {
        const FieldDescriptor* keyField = field->message_type()->map_key();
        const FieldDescriptor* valueField = field->message_type()->map_value();
        const int size = r->FieldSize(message, field);
        lua_createtable(m_L, 0, size);
        // Later entries win over earlier ones with the same key, as in the wire format.
        for (int k = 0; k < size; ++k) {
          const Message& entry = r->GetRepeatedMessage(message, field, k);
          pushValue(entry, keyField, -1, depth + 1);
          pushValue(entry, valueField, -1, depth + 1);
          lua_rawset(m_L, -3);
        }
      } else if (field->is_repeated()) {
        const int size = r->FieldSize(message, field);
        lua_createtable(m_L, size, 0);
        for (int k = 0; k < size; ++k) {
          pushValue(message, field, k, depth);
          lua_rawseti(m_L, -2, k + 1);
        }
      } else {
        pushValue(message, field, -1, depth);
      }
      lua_rawset(m_L, -3);
    }
  }

 private:
  // Pushes the value of a singular field (index < 0) or of one element of a repeated field.
  void pushValue(const Message& message, const FieldDescriptor* field, int index, int depth) {
    const Reflection* r = message.GetReflection();
    const bool one = index < 0;
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        lua_pushnumber(m_L, one ? r->GetInt32(message, field) : r->GetRepeatedInt32(message, field, index));
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        lua_pushnumber(m_L, static_cast<lua_Number>(one ? r->GetInt64(message, field)
                                                        : r->GetRepeatedInt64(message, field, index)));
        break;
      case FieldDescriptor::CPPTYPE_UINT32:
        lua_pushnumber(m_L, one ? r->GetUInt32(message, field) : r->GetRepeatedUInt32(message, field, index));
        break;
      case FieldDescriptor::CPPTYPE_UINT64:
        lua_pushnumber(m_L, static_cast<lua_Number>(one ? r->GetUInt64(message, field)
                                                        : r->GetRepeatedUInt64(message, field, index)));
        break;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        lua_pushnumber(m_L, one ? r->GetDouble(message, field) : r->GetRepeatedDouble(message, field, index));
        break;
      case FieldDescriptor::CPPTYPE_FLOAT:
        lua_pushnumber(m_L, one ? r->GetFloat(message, field) : r->GetRepeatedFloat(message, field, index));
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        lua_pushboolean(m_L, one ? r->GetBool(message, field) : r->GetRepeatedBool(message, field, index));
        break;
      case FieldDescriptor::CPPTYPE_ENUM: {
        const int number =
            one ? r->GetEnumValue(message, field) : r->GetRepeatedEnumValue(message, field, index);
        const gpb::EnumValueDescriptor* known = field->enum_type()->FindValueByNumber(number);
        if (known != nullptr) {
          lua_pushlstring(m_L, known->name().data(), known->name().size());
        } else {
          lua_pushnumber(m_L, number);
        }
        break;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& text = one ? r->GetStringReference(message, field, &scratch)
                                      : r->GetRepeatedStringReference(message, field, index, &scratch);
        lua_pushlstring(m_L, text.data(), text.size());
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        pushMessage(one ? r->GetMessage(message, field) : r->GetRepeatedMessage(message, field, index),
                    depth + 1);
        break;
    }
  }

  lua_State* m_L;
};

// The reason of an exception that is no std::exception. On x64 that is a Lua error raised by a finalizer
// during an allocation, unwinding through our frames; it leaves its message on top of the stack.
std::string foreignReason(lua_State* L) {
  size_t length = 0;
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
  return text != nullptr ? std::string(text, length) : std::string("unexpected error");
}

// Leaves "Failed to <operation> '<type>': <reason>" on the stack, which is reset to base first.
void pushFailure(lua_State* L, int base, const char* operation, std::string_view typeName,
                 const std::string& reason) {
  lua_settop(L, base);
  std::string text = std::string("Failed to ") + operation + " '";
  text.append(typeName);
  text += "': " + reason;
  lua_pushlstring(L, text.data(), text.size());
}

// Leaves the encoded bytes (true) or an error message (false) on the stack.
bool encodeToStack(lua_State* L, PbSchema& schema, std::string_view typeName, int table) {
  const int base = lua_gettop(L);
  std::string reason;
  try {
    PbSchema::Use use(schema);
    const Descriptor* type = schema.findMessage(typeName);
    if (type == nullptr) {
      reason = "unknown message type";
    } else {
      std::unique_ptr<Message> message(schema.prototype(type)->New());
      PbLogCapture log;
      Encoder(L, schema.factory()).fillMessage(table, *message, 0);
      std::string bytes;
      bool written = false;
      if (!message->IsInitialized()) {
        reason = "missing required fields: " + message->InitializationErrorString();
      } else {
        // Deterministic output orders map entries by key: equal tables give equal bytes.
        gpb::io::StringOutputStream stream(&bytes);
        gpb::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        written = message->SerializePartialToCodedStream(&coded);
        if (!written) reason = "the message could not be written" + log.note();
      }
      if (written) {
        lua_settop(L, base);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return true;
      }
    }
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = foreignReason(L);
  }
  pushFailure(L, base, "encode", typeName, reason);
  return false;
}

// Leaves the decoded table (true) or an error message (false) on the stack.
bool decodeToStack(lua_State* L, PbSchema& schema, std::string_view typeName, std::string_view bytes) {
  const int base = lua_gettop(L);
  std::string reason;
  try {
    PbSchema::Use use(schema);
    const Descriptor* type = schema.findMessage(typeName);
    if (type == nullptr) {
      reason = "unknown message type";
    } else {
      std::unique_ptr<Message> message(schema.prototype(type)->New());
      PbLogCapture log;
      if (bytes.size() > INT_MAX ||
          !message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        reason = "the bytes are not a valid message of this type" + log.note();
      } else if (!message->IsInitialized()) {
        reason = "missing required fields: " + message->InitializationErrorString();
      } else {
        Decoder(L).pushMessage(*message, 0);
        return true;
      }
    }
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = foreignReason(L);
  }
  pushFailure(L, base, "decode", typeName, reason);
  return false;
}

// Loads a descriptor set; leaves nothing (true) or an error message (false) on the stack.
bool loadToStack(lua_State* L, PbSchema& schema, std::string_view bytes) {
  std::string reason;
  try {
    reason = schema.load(bytes);
    if (reason.empty()) return true;
  } catch (const std::exception& error) {
    reason = std::string("Failed to load descriptor set: ") + error.what();
  } catch (...) {
    reason = "Failed to load descriptor set: unexpected error";
  }
  lua_pushlstring(L, reason.data(), reason.size());
  return false;
}

// Forgets every loaded type; leaves an error message on the stack when that fails.
bool clearToStack(lua_State* L, PbSchema& schema) {
  std::string reason;
  try {
    reason = schema.clear();
    if (reason.empty()) return true;
  } catch (...) {
    reason = "Failed to clear 'pb': out of memory";
  }
  lua_pushlstring(L, reason.data(), reason.size());
  return false;
}

// The userdata that owns a state's schema. Its finalizer empties it instead of destroying it: when the
// state closes, finalizers of older userdata run after it and may still call the module.
using SchemaBox = std::unique_ptr<PbSchema>;

// Returns the schema of the running module function, or raises an error once the state is closing.
PbSchema& schemaOf(lua_State* L) {
  PbSchema* schema = static_cast<SchemaBox*>(lua_touserdata(L, lua_upvalueindex(1)))->get();
  if (schema == nullptr) luaL_error(L, "Failed to use 'pb': the Lua state is closing");
  return *schema;
}

int pbLoad(lua_State* L) {
  size_t length = 0;
  const char* bytes = luaL_checklstring(L, 1, &length);
  PbSchema& schema = schemaOf(L);
  if (!loadToStack(L, schema, std::string_view(bytes, length))) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  return 1;
}

int pbEncode(lua_State* L) {
  size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  PbSchema& schema = schemaOf(L);
  const bool ok = encodeToStack(L, schema, std::string_view(name, length), 2);
  assert(lua_gettop(L) == 3);
  if (!ok) return lua_error(L);
  return 1;
}

int pbDecode(lua_State* L) {
  size_t nameLength = 0;
  const char* name = luaL_checklstring(L, 1, &nameLength);
  size_t length = 0;
  const char* bytes = luaL_checklstring(L, 2, &length);
  lua_settop(L, 2);
  PbSchema& schema = schemaOf(L);
  const bool ok =
      decodeToStack(L, schema, std::string_view(name, nameLength), std::string_view(bytes, length));
  assert(lua_gettop(L) == 3);
  if (!ok) return lua_error(L);
  return 1;
}

int pbClear(lua_State* L) {
  PbSchema& schema = schemaOf(L);
  if (!clearToStack(L, schema)) return lua_error(L);
  return 0;
}

int schemaGc(lua_State* L) {
  // An empty unique_ptr needs no destructor call; the Lua allocator frees the memory.
  static_cast<SchemaBox*>(lua_touserdata(L, 1))->reset();
  return 0;
}

bool constructSchema(void* memory) noexcept {
  try {
    new (memory) SchemaBox(std::make_unique<PbSchema>());
    return true;
  } catch (...) {
    return false;
  }
}

// Pushes the state's schema, making it on first use.
void pushSchema(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kSchemaKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isuserdata(L, -1)) return;
  lua_pop(L, 1);
  static_assert(alignof(SchemaBox) <= 8, "Lua userdata are aligned to 8 bytes");
  void* memory = lua_newuserdata(L, sizeof(SchemaBox));
  if (!constructSchema(memory)) {
    luaL_error(L, "Failed to open 'pb': out of memory");
    return;
  }
  if (luaL_newmetatable(L, kSchemaMetatable)) {
    lua_pushcfunction(L, schemaGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(&kSchemaKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

}  // namespace korva::binding

extern "C" int luaopen_pb(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"load", korva::binding::pbLoad},
      {"encode", korva::binding::pbEncode},
      {"decode", korva::binding::pbDecode},
      {"clear", korva::binding::pbClear},
      {nullptr, nullptr},
  };
  korva::binding::pushSchema(L);
  lua_createtable(L, 0, 4);
  lua_insert(L, -2);
  luaL_setfuncs(L, functions, 1);
  return 1;
}
