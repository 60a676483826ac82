#pragma once
// The user list of a bundle record: distinct asset paths in the order they were entered, with adding,
// removing and the membership test in constant time, so holding n assets of one bundle costs O(n).
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva::host {

class UserList {
 public:
  UserList() = default;
  UserList(const UserList& other) { *this = other; }
  UserList(UserList&&) noexcept = default;
  UserList& operator=(const UserList& other) {
    if (this != &other) {
      clear();
      for (const std::string& user : other) add(user);
    }
    return *this;
  }
  UserList& operator=(UserList&&) noexcept = default;

  // Enters user at the end unless it is already there; true when it was added.
  bool add(const std::string& user) {
    if (m_where.contains(user)) return false;
    auto it = m_order.insert(m_order.end(), user);
    m_where.emplace(*it, it);
    return true;
  }
  // Takes user out, keeping the order of the others; true when it was there.
  bool remove(std::string_view user) {
    auto found = m_where.find(user);
    if (found == m_where.end()) return false;
    auto it = found->second;
    m_where.erase(found);
    m_order.erase(it);
    return true;
  }
  bool contains(std::string_view user) const { return m_where.contains(user); }
  bool empty() const { return m_order.empty(); }
  std::size_t size() const { return m_order.size(); }
  void clear() {
    m_where.clear();
    m_order.clear();
  }
  using const_iterator = std::list<std::string>::const_iterator;
  const_iterator begin() const { return m_order.begin(); }
  const_iterator end() const { return m_order.end(); }
  // The users in order, as a plain list.
  operator std::vector<std::string>() const { return {m_order.begin(), m_order.end()}; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::list<std::string> m_order;
  // Keys view the strings of m_order, whose nodes never move.
  std::unordered_map<std::string_view, std::list<std::string>::iterator, Hash, std::equal_to<>> m_where;
};

}  // namespace korva::host
