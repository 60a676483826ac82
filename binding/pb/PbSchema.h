#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/stubs/logging.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::binding {

// The message types a "pb" module knows: a descriptor pool built from loaded descriptor sets, and the
// factory that makes dynamic messages of those types. Nothing here touches Lua.
class PbSchema {
 public:
  PbSchema();
  ~PbSchema();
  PbSchema(const PbSchema&) = delete;
  PbSchema& operator=(const PbSchema&) = delete;

  // Adds the files of a serialised FileDescriptorSet; returns "" on success, else why nothing was added.
  std::string load(std::string_view bytes);

  // Forgets every loaded file and type; returns "" on success, else why nothing changed.
  std::string clear();

  // Finds a message type by its full name, with or without a leading "."; nullptr when unknown.
  const google::protobuf::Descriptor* findMessage(std::string_view name) const;

  // Returns the prototype from which messages of a loaded type are made.
  const google::protobuf::Message* prototype(const google::protobuf::Descriptor* type);

  // Returns the factory that makes nested messages of loaded types.
  google::protobuf::MessageFactory* factory() { return m_factory.get(); }

  // Marks the loaded types as in use while it lives: load and clear refuse to run meanwhile. Converting
  // to and from Lua allocates, the garbage collector may then run a Lua finalizer, and that finalizer
  // could otherwise free the types an encode or decode is using.
  class Use {
   public:
    explicit Use(PbSchema& schema) : m_schema(schema) { ++m_schema.m_users; }
    ~Use() { --m_schema.m_users; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    PbSchema& m_schema;
  };

 private:
  int m_users = 0;
  // Files in the order they were built, so a new pool can be rebuilt from them.
  std::vector<google::protobuf::FileDescriptorProto> m_files;
  // Declared before the factory: the factory's prototypes refer to the pool and must go first.
  std::unique_ptr<google::protobuf::DescriptorPool> m_pool;
  std::unique_ptr<google::protobuf::DynamicMessageFactory> m_factory;
};

// Keeps what libprotobuf logs while it is alive (why a parse failed, say) instead of letting it reach
// stderr, so callers can put it in their error. The log handler is process-wide: main thread only.
class PbLogCapture {
 public:
  PbLogCapture();
  ~PbLogCapture();
  PbLogCapture(const PbLogCapture&) = delete;
  PbLogCapture& operator=(const PbLogCapture&) = delete;

  // Returns " (<first logged sentence>)", or "" when nothing was logged.
  std::string note() const;

 private:
  static void handle(google::protobuf::LogLevel level, const char* file, int line,
                     const std::string& message);

  std::string m_first;
  PbLogCapture* m_outer;
  google::protobuf::LogHandler* m_previous;
};

}  // namespace korva::binding
