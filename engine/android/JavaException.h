#pragma once
// A Java exception (or a failed lookup) met by a call through the Java bridge.
#include <stdexcept>
#include <string>

namespace korva {

class JavaException : public std::runtime_error {
 public:
  // what(): "Failed to <operation> '<resource>': <java class>: <message>".
  JavaException(const std::string& operation, const std::string& resource, std::string javaClass,
                std::string javaMessage);
  // The Java class of the exception ("java.lang.IllegalStateException").
  const std::string& javaClass() const { return m_class; }
  // The exception's getMessage(); empty when it has none.
  const std::string& javaMessage() const { return m_message; }

 private:
  std::string m_class, m_message;
};

}  // namespace korva
