#pragma once
// A keyed table of callback lists: register, remove and send. A list is changed in place unless a send
// is running over it; then the change goes to a copy, so the running send keeps the list it started with.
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

// The callback list of one key: callbacks in registration order, with the positions of each identity's
// registrations, so adding and removing the last occurrence take constant time (amortised). A removed
// callback leaves an empty slot until the empty slots outnumber the callbacks; then the list closes up.
template <class T>
class NotifyList {
 public:
  using Callback = NotifyCallback<T>;

  // Appends a (non-empty) callback.
  void add(Callback callback) {
    m_where[callback.identity()].push_back(m_slots.size());
    m_slots.push_back(std::move(callback));
    ++m_live;
  }
  // Removes the most recently added occurrence of callback; false when there is none.
  bool removeLast(const Callback& callback) {
    auto it = m_where.find(callback.identity());
    if (it == m_where.end()) return false;
    m_slots[it->second.back()] = Callback();
    it->second.pop_back();
    if (it->second.empty()) m_where.erase(it);
    --m_live;
    if (m_slots.size() - m_live > m_live + kSlack) compact();
    return true;
  }
  bool contains(const Callback& callback) const { return m_where.count(callback.identity()) != 0; }
  bool empty() const { return m_live == 0; }
  size_t size() const { return m_live; }
  // Calls f with every callback, in registration order.
  template <class F>
  void forEach(F&& f) const {
    for (const Callback& callback : m_slots)
      if (callback) f(callback);
  }

 private:
  static constexpr size_t kSlack = 16;
  struct IdentityHash {
    size_t operator()(const typename Callback::Identity& id) const {
      size_t a = std::hash<const void*>{}(id.target), b = std::hash<const void*>{}(id.function);
      return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
  };

  void compact() {
    std::vector<Callback> slots;
    slots.reserve(m_live);
    for (Callback& callback : m_slots)
      if (callback) slots.push_back(std::move(callback));
    m_slots = std::move(slots);
    m_where.clear();
    for (size_t i = 0; i < m_slots.size(); ++i) m_where[m_slots[i].identity()].push_back(i);
  }

  std::vector<Callback> m_slots;  // empty callbacks mark removed registrations
  std::unordered_map<typename Callback::Identity, std::vector<size_t>, IdentityHash> m_where;
  size_t m_live = 0;
};

template <class K, class T, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class NotifyCenter {
 public:
  using Callback = NotifyCallback<T>;
  using List = NotifyList<T>;
  // A running send shares its list with the table: a list shared that way is never changed.
  using Table = std::unordered_map<K, std::shared_ptr<List>, Hash, KeyEqual>;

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
      if (function) list->add(std::move(function));
      dele_NotifyDictionary.emplace(command, std::move(list));
      return;
    }
    if (!function) return;
    writable(it).add(std::move(function));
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
    if (it->second->empty()) {
      dele_NotifyDictionary.erase(it);
      return;
    }
    // Found first, so that a running send's list is copied only for an actual change.
    if (!writable(it, function).removeLast(function)) return;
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
    list->forEach([&](const Callback& callback) { callback(param); });
  }

  // Removes every entry.
  void RemoveAll() { dele_NotifyDictionary.clear(); }

 private:
  // The list of an entry, ready to change: copied first when a running send holds it. With `removing`,
  // a list that does not hold that callback is left shared (nothing will change).
  List& writable(typename Table::iterator it, const Callback& removing = {}) {
    if (it->second.use_count() > 1 && !(removing && !it->second->contains(removing)))
      it->second = std::make_shared<List>(*it->second);
    return *it->second;
  }

  Table dele_NotifyDictionary;
};

}  // namespace korva::host
