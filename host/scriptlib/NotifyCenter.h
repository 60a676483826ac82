#pragma once
// A keyed table of callback lists: register, remove and send, with copy-on-write lists.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva::host {

// A callable taking one value, comparable by what it is bound to. Two callbacks are equal when they
// have the same target object and the same function:
//  - a callback made from a plain callable is equal only to its own copies;
//  - bind<&Class::Method>(object) is equal to every binding of the same method to the same object;
//  - bind<&function>() is equal to every binding of the same function;
//  - a callback made with an explicit Identity is equal to every callback with that identity. The binding
//    layer uses this for script functions: target = the method-style table (or null), function = the Lua
//    function's identity, so two wrappers of one script function compare equal.
template <class T>
class NotifyCallback {
 public:
  using Function = std::function<void(const T&)>;
  struct Identity {
    const void* target = nullptr;
    const void* function = nullptr;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  // The empty callback.
  NotifyCallback() = default;
  NotifyCallback(std::nullptr_t) {}
  // A callback equal only to its copies; an empty std::function gives the empty callback.
  template <class F>
  requires std::is_invocable_v<F&, const T&> &&
      (!std::is_same_v<std::decay_t<F>, NotifyCallback>)NotifyCallback(F function) {
    Function fn(std::move(function));
    if (!fn) return;
    m_function = std::make_shared<const Function>(std::move(fn));
    m_identity = {nullptr, m_function.get()};
  }
  // A callback with the given identity (see above).
  NotifyCallback(Function function, Identity identity) {
    if (!function) return;
    m_function = std::make_shared<const Function>(std::move(function));
    m_identity = identity;
  }
  // A member function bound to an object.
  template <auto Method, class C>
  static NotifyCallback bind(C* object) {
    return NotifyCallback([object](const T& value) { (object->*Method)(value); },
                          Identity{object, &tagOf<Method>});
  }
  // A free function.
  template <auto Free>
  static NotifyCallback bind() {
    return NotifyCallback([](const T& value) { Free(value); }, Identity{nullptr, &tagOf<Free>});
  }

  explicit operator bool() const { return m_function != nullptr; }
  const Identity& identity() const { return m_identity; }
  // Calls the function; the empty callback does nothing.
  void operator()(const T& value) const {
    if (m_function) (*m_function)(value);
  }
  friend bool operator==(const NotifyCallback& a, const NotifyCallback& b) {
    return a.m_identity == b.m_identity;
  }

 private:
  // One distinct address per bound function: its identity.
  template <auto F>
  static inline const char tagOf = 0;

  std::shared_ptr<const Function> m_function;
  Identity m_identity;
};

template <class K, class T, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class NotifyCenter {
 public:
  using Callback = NotifyCallback<T>;
  // A list is never changed once stored: adding and removing store a new one.
  using List = std::vector<Callback>;
  using Table = std::unordered_map<K, std::shared_ptr<const List>, Hash, KeyEqual>;

  // The live collection of keys with an entry; it reflects later changes of the table.
  class KeyView {
   public:
    class iterator {
     public:
      using value_type = K;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      explicit iterator(typename Table::const_iterator it) : m_it(it) {}
      const K& operator*() const { return m_it->first; }
      iterator& operator++() {
        ++m_it;
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++m_it;
        return old;
      }
      friend bool operator==(const iterator&, const iterator&) = default;

     private:
      typename Table::const_iterator m_it;
    };
    explicit KeyView(const Table& table) : m_table(&table) {}
    iterator begin() const { return iterator(m_table->begin()); }
    iterator end() const { return iterator(m_table->end()); }
    size_t size() const { return m_table->size(); }
    bool contains(const K& key) const { return m_table->count(key) != 0; }

   private:
    const Table* m_table;
  };

  // An empty table.
  NotifyCenter() = default;

  // Number of keys that have an entry.
  int Count() const { return static_cast<int>(dele_NotifyDictionary.size()); }
  // The table's live key collection.
  KeyView Keys() const { return KeyView(dele_NotifyDictionary); }

  // Appends function to the list of command, creating the entry if needed (an empty function adds nothing
  // but still creates a missing entry).
  void Register(const K& command, Callback function) {
    auto it = dele_NotifyDictionary.find(command);
    if (it == dele_NotifyDictionary.end()) {
      auto list = std::make_shared<List>();
      if (function) list->push_back(std::move(function));
      dele_NotifyDictionary.emplace(command, std::move(list));
      return;
    }
    if (!function) return;
    auto list = std::make_shared<List>(*it->second);
    list->push_back(std::move(function));
    it->second = std::move(list);
  }

  // True when command has an entry; the callback is not consulted.
  bool HasRegister(const K& command, const Callback& function = {}) const {
    (void)function;
    return dele_NotifyDictionary.count(command) != 0;
  }

  // Removes the most recently added occurrence of function from command's list; drops an entry left empty.
  void RemoveNotify(const K& command, const Callback& function) {
    if (!function) return;
    auto it = dele_NotifyDictionary.find(command);
    if (it == dele_NotifyDictionary.end()) return;
    const List& old = *it->second;
    size_t i = old.size();
    while (i > 0 && !(old[i - 1] == function)) --i;
    if (i > 0) {
      auto list = std::make_shared<List>();
      list->reserve(old.size() - 1);
      for (size_t k = 0; k < old.size(); ++k)
        if (k != i - 1) list->push_back(old[k]);
      it->second = std::move(list);
    }
    if (it->second->empty()) dele_NotifyDictionary.erase(it);
  }

  // Removes command's entry with all its callbacks.
  void RemoveCommand(const K& command) { dele_NotifyDictionary.erase(command); }

  // Calls every callback of command's current list, in registration order. Changes made by the callbacks
  // affect later sends only; an exception from a callback ends the send and reaches the caller.
  void Send(const K& command, const T& param) {
    auto it = dele_NotifyDictionary.find(command);
    if (it == dele_NotifyDictionary.end()) return;
    std::shared_ptr<const List> list = it->second;
    for (const Callback& callback : *list) callback(param);
  }

  // Removes every entry.
  void RemoveAll() { dele_NotifyDictionary.clear(); }

 private:
  Table dele_NotifyDictionary;
};

}  // namespace korva::host
