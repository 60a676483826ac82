#pragma once
// The value a notification carries: nothing, a bool, a number, a text, or an object the bus cannot see into.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korva::host {

class NotifyValue {
 public:
  // Something the bus passes on without looking at it: the binding layer's handle on a script table,
  // function or userdata, or a host record. Shared, so every listener receives the same object.
  class Object {
   public:
    virtual ~Object() = default;
  };
  using Variant = std::variant<std::monostate, bool, double, std::string, std::shared_ptr<const Object>>;

  NotifyValue() = default;
  NotifyValue(bool value) : m_value(value) {}
  NotifyValue(double value) : m_value(value) {}
  NotifyValue(int value) : m_value(static_cast<double>(value)) {}
  NotifyValue(std::string value) : m_value(std::move(value)) {}
  NotifyValue(const char* value) : m_value(std::string(value)) {}
  template <class O>
  requires std::is_base_of_v<Object, O> NotifyValue(std::shared_ptr<O> value)
      : m_value(std::shared_ptr<const Object>(std::move(value))) {}

  // True for the empty value (a script's nil).
  bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
  // The held value of type V, or nullptr when it holds another kind.
  template <class V>
  const V* get() const {
    return std::get_if<V>(&m_value);
  }
  const Variant& variant() const { return m_value; }
  friend bool operator==(const NotifyValue&, const NotifyValue&) = default;

 private:
  Variant m_value;
};

}  // namespace korva::host
