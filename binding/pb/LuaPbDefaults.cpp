// Default values: of one field, and the default table of a message type (pb.defaults).

#include "binding/pb/LuaPbState.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace korva::binding::pb {

namespace {

// Undoes the C escapes protoc writes into a bytes field's default ("\001\377", "\x41", "\n").
std::string unescape(std::string_view text) {
  // A backslash with nothing after it is copied as it is, so text[++i] below stays within the
  // text.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case 'x': {
        int v = 0;
        int digits = 0;
        // Reads at most two hex digits, so "\x414" gives 'A' followed by a plain '4'. Or-ing a
        // letter with 0x20 lowers its case: 'F' becomes 'f', which counts as 15.
        while (digits < 2 && i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
          const char h = text[++i];
          v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++digits;
        }
        out.push_back(static_cast<char>(v));
        break;
      }
      default:
        // Takes up to three octal digits, this one included: "\377" runs 3, 31, 255 and gives one
        // byte. Stopping at three keeps a digit that follows the escape as text of its own.
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int k = 0; k < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
            v = v * 8 + (text[++i] - '0');
          out.push_back(static_cast<char>(v));
        } else {
          // Other escaped characters, such as a quote or a second backslash, stand for themselves.
          out.push_back(c);
        }
    }
  }
  return out;
}

// A declared default as a value of the field's type; false (nothing pushed) when the text is not one
// ("foo" for a bool, a number with trailing text, an enum name the enum lacks).
bool pushParsedDefault(lua_State* L, PbState& S, const Field* f) {
  const std::string& text = f->defaultText;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  switch (f->kind) {
    case Kind::Double:
    case Kind::Float: {
      const double v = std::strtod(begin, &end);
      if (text.empty() || *end != '\0') return false;
      lua_pushnumber(L, v);
      return true;
    }
    case Kind::Int32:
    case Kind::Sint32:
    case Kind::Sfixed32:
    case Kind::Uint32:
    case Kind::Fixed32:
    case Kind::Int64:
    case Kind::Sint64:
    case Kind::Sfixed64: {
      const long long v = std::strtoll(begin, &end, 0);
      if (text.empty() || *end != '\0' || errno != 0) return false;
      if (f->kind == Kind::Int64 || f->kind == Kind::Sint64 || f->kind == Kind::Sfixed64)
        pushInt64(L, static_cast<uint64_t>(v), true, S.options.int64As);
      else
        lua_pushnumber(L, static_cast<double>(v));
      return true;
    }
    case Kind::Uint64:
    case Kind::Fixed64: {
      const unsigned long long v = std::strtoull(begin, &end, 0);
      if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-') return false;
      pushInt64(L, v, false, S.options.int64As);
      return true;
    }
    case Kind::Bool:
      if (text != "true" && text != "false") return false;
      lua_pushboolean(L, text == "true");
      return true;
    case Kind::String:
      lua_pushlstring(L, text.data(), text.size());
      return true;
    case Kind::Bytes: {
      const std::string bytes = unescape(text);
      lua_pushlstring(L, bytes.data(), bytes.size());
      return true;
    }
    case Kind::Enum: {
      // An enum not loaded yet cannot check the name: it stands as written.
      const bool known = f->type != nullptr && f->type->defined;
      const EnumValue* v = known ? f->type->value(std::string_view(text)) : nullptr;
      if (v != nullptr && S.options.enumAsValue)
        lua_pushnumber(L, v->number);
      else if (v != nullptr || (!known && !S.options.enumAsValue))
        lua_pushlstring(L, text.data(), text.size());
      else
        return false;
      return true;
    }
    default:
      return false;
  }
}

// The zero value of a field without presence: 0, false, "", or the enum's value 0.
void pushZeroValue(lua_State* L, PbState& S, const Field* f) {
  switch (f->kind) {
    case Kind::String:
    case Kind::Bytes:
      lua_pushliteral(L, "");
      break;
    case Kind::Bool:
      lua_pushboolean(L, 0);
      break;
    case Kind::Enum: {
      // The int32_t argument picks the lookup by number, not the one by name. Without a value
      // numbered 0 the field gets a plain 0.
      const EnumValue* v = f->type != nullptr ? f->type->value(int32_t{0}) : nullptr;
      if (v != nullptr && !S.options.enumAsValue)
        lua_pushlstring(L, v->name.data(), v->name.size());
      else
        lua_pushnumber(L, 0);
      break;
    }
    case Kind::Message:
    case Kind::Group:
    case Kind::None:
      lua_pushnil(L);
      break;
    default:
      lua_pushnumber(L, 0);
      break;
  }
}

}  // namespace

void pushFieldDefault(lua_State* L, PbState& S, const Field* f) {
  if (f->repeated) {
    lua_pushnil(L);
  } else if (f->hasDefault && pushParsedDefault(L, S, f)) {
    return;
  } else if (!f->presence) {
    pushZeroValue(L, S, f);
  } else {
    lua_pushnil(L);
  }
}

void pushDefaults(lua_State* L, PbState& S, int env, const Type* t) {
  lua_rawgeti(L, env, kEnvDefaults);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  // Not cached yet: a table the script set, else one computed from the type.
  lua_rawgeti(L, env, kEnvUserDefaults);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, static_cast<int>(t->fields.size()) + 1);
    for (const auto& f : t->fields) {
      lua_pushlstring(L, f->name.data(), f->name.size());
      pushFieldDefault(L, S, f.get());
      if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        continue;
      }
      lua_rawset(L, -3);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
  }
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

// Swaps in empty tables for the cached defaults and metatables, so pushDefaults computes its
// tables anew on next use. Defaults set by the script live under kEnvUserDefaults and survive.
void resetDefaults(lua_State* L, int env) {
  lua_newtable(L);
  lua_rawseti(L, env, kEnvDefaults);
  lua_newtable(L);
  lua_rawseti(L, env, kEnvMetatables);
}

}  // namespace korva::binding::pb
