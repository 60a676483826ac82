#pragma once
// One description per class: the properties that scripts and prefab files see and the named values of
// the class's enumerations, written once, in the class, as a static template. Every reader of classes
// (the script binding, the prefab reflection, the API reference built from both) instantiates it with a
// reader of its own, so the binding still calls each getter and setter directly:
//
//   class Dial : public Graphic {
//     KORVA_OBJECT(Dial, Graphic)
//    public:
//     enum class Face { Round = 0, Square = 1 };
//     ...
//     template <class D>
//     static void describe(D& d) {
//       d.enumeration("Dial.Face").value("Round", Face::Round).value("Square", Face::Square);
//       d.property("face", getter<&Dial::face>, setter<&Dial::setFace>).prefab("m_Face");
//       d.property("turns", getter<&Dial::turns>, setter<&Dial::setTurns>).prefab("m_Turns");
//       d.property("angle", getter<&Dial::angle>);                          // read-only, scripts only
//       d.prefabField("m_Marks", getter<&Dial::marks>, setter<&Dial::setMarks>);  // prefab files only
//     }
//   };
//
// - `property(scriptName, getter<G> [, setter<S>])`: a property scripts read (and write, with a setter);
//   `.prefab(fieldName)` also stores it in prefab files under that name. Prefab files and scripts both
//   go through the setter, so whatever it marks (a graphic's geometry, a layout) is marked either way.
// - `property(scriptName, member<&T::m_x>)`: a data member read and written in place (any field kind:
//   arrays and records too); `.prefab(fieldName)` as above.
// - `prefabField(fieldName, getter<G>, setter<S>)` / `prefabField(fieldName, member<M>)`: prefab only.
// - `enumeration(scriptName).value(name, E::X)...`: an enumeration's values, named once for scripts
//   (`Dial.Face.Square`) and prefab files ("Square"); the first name of a value is the one written.
// - Records (plain structs used as field values) describe their fields the same way, with
//   `d.record("RecordName")` first and `prefabField(name, member<&R::x>)` for each field.
//
// Getters are const member functions returning the value (a pointer or Ref<T> to an engine object for
// references); a prefab field's getter returns what is stored, not a fallback. Entries are applied in
// their order, base classes first, so a field whose setter depends on another comes after it. A class
// lists only its own members: its base describes itself and readers walk the bases.
#include <string_view>
#include <type_traits>

namespace korva {

template <auto F>
struct Getter {};
template <auto F>
struct Setter {};
template <auto M>
struct Member {};
// The accessors of a property, as compile-time constants.
template <auto F>
inline constexpr Getter<F> getter{};
template <auto F>
inline constexpr Setter<F> setter{};
template <auto M>
inline constexpr Member<M> member{};

namespace detail {
// What KORVA_OBJECT's own `describe` takes: no reader is one, so that declaration only hides the base's.
struct NoDescription {};

// A reader that reads nothing: the probe for whether a class has a description of its own.
struct NoReader {
  struct Entry {
    Entry& prefab(std::string_view) { return *this; }
    template <class E>
    Entry& value(std::string_view, E) {
      return *this;
    }
  };
  template <class... A>
  Entry property(std::string_view, A...) {
    return {};
  }
  template <class... A>
  void prefabField(std::string_view, A...) {}
  Entry enumeration(std::string_view) { return {}; }
  void record(std::string_view) {}
};
}  // namespace detail

// True when T describes itself, not only through a base: KORVA_OBJECT declares a `describe` in every engine
// object class that no reader can call, which hides the base's, so only a class's own template answers.
// A type deriving from an engine object without KORVA_OBJECT of its own has no description of its own;
// records (no KORVA_OBJECT) describe themselves when they have a `describe`.
template <class T>
constexpr bool hasOwnDescription() {
  if constexpr (!requires(detail::NoReader & r) { T::describe(r); })
    return false;
  else if constexpr (requires { typename T::DescribedSelf; })
    return std::is_same_v<typename T::DescribedSelf, T>;
  else
    return true;
}

// Runs T's own description with reader d; nothing when T has none.
template <class T, class D>
void describeOwn(D& d) {
  if constexpr (hasOwnDescription<T>()) T::describe(d);
}

// The parts of a getter or setter's type that readers need.
template <class F>
struct AccessorTraits;
template <class C, class R>
struct AccessorTraits<R (C::*)() const> {
  using Class = C;
  using Result = R;
  static constexpr bool isConst = true;
};
template <class C, class R>
struct AccessorTraits<R (C::*)() const noexcept> : AccessorTraits<R (C::*)() const> {};
template <class C, class R>
struct AccessorTraits<R (C::*)()> {
  using Class = C;
  using Result = R;
  static constexpr bool isConst = false;
};
template <class C, class R, class P>
struct AccessorTraits<R (C::*)(P)> {
  using Class = C;
  using Param = P;
};
template <class C, class R, class P>
struct AccessorTraits<R (C::*)(P) noexcept> : AccessorTraits<R (C::*)(P)> {};
template <class C, class M>
struct AccessorTraits<M C::*> {
  using Class = C;
  using Value = M;
};

}  // namespace korva
