#include "binding/pb/PbSchema.h"

#include <climits>

namespace korva::binding {

namespace gpb = google::protobuf;

namespace {

// Keeps the first few build errors of a file as one readable line.
class BuildErrors : public gpb::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& /*filename*/, const std::string& element,
                const gpb::Message* /*descriptor*/, ErrorLocation /*location*/,
                const std::string& message) override {
    constexpr int kMaxShown = 4;
    if (m_count++ >= kMaxShown) return;
    if (!m_text.empty()) m_text += "; ";
    if (!element.empty()) m_text += element + ": ";
    m_text += message;
  }

  std::string text() const {
    if (m_text.empty()) return "the file is not valid";
    return m_count > 4 ? m_text + " (and more)" : m_text;
  }

 private:
  std::string m_text;
  int m_count = 0;
};

bool dependenciesPresent(const gpb::DescriptorPool& pool, const gpb::FileDescriptorProto& file) {
  for (const std::string& dependency : file.dependency()) {
    if (pool.FindFileByName(dependency) == nullptr) return false;
  }
  return true;
}

PbLogCapture* s_capture = nullptr;

}  // namespace

PbLogCapture::PbLogCapture() : m_outer(s_capture), m_previous(gpb::SetLogHandler(&PbLogCapture::handle)) {
  s_capture = this;
}

PbLogCapture::~PbLogCapture() {
  s_capture = m_outer;
  gpb::SetLogHandler(m_previous);
}

std::string PbLogCapture::note() const {
  if (m_first.empty()) return {};
  return " (" + m_first + ")";
}

void PbLogCapture::handle(gpb::LogLevel /*level*/, const char* /*file*/, int /*line*/,
                          const std::string& message) {
  if (s_capture == nullptr || !s_capture->m_first.empty()) return;
  // The first sentence says what was wrong; the rest is advice for C++ programmers.
  const size_t end = message.find(". ");
  s_capture->m_first = message.substr(0, end);
}

PbSchema::PbSchema()
    : m_pool(std::make_unique<gpb::DescriptorPool>()),
      m_factory(std::make_unique<gpb::DynamicMessageFactory>(m_pool.get())) {}

PbSchema::~PbSchema() {
  m_factory.reset();
  m_pool.reset();
}

std::string PbSchema::load(std::string_view bytes) {
  if (m_users > 0) return "Failed to load descriptor set: an encode or decode is under way";
  gpb::FileDescriptorSet set;
  PbLogCapture log;
  if (bytes.size() > INT_MAX || !set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    return "Failed to load descriptor set: the bytes are not a serialised FileDescriptorSet" + log.note();
  }

  // A descriptor pool cannot drop files, so the new files are built into a fresh pool next to the
  // ones already loaded; the pool in use is replaced only when every file built. A failed load thus
  // changes nothing.
  auto pool = std::make_unique<gpb::DescriptorPool>();
  for (const gpb::FileDescriptorProto& file : m_files) {
    BuildErrors errors;
    if (pool->BuildFileCollectingErrors(file, &errors) == nullptr) {
      return "Failed to load '" + file.name() + "': " + errors.text();
    }
  }

  // Sets written with imports list every file after its imports; others are put in that order here.
  std::vector<const gpb::FileDescriptorProto*> pending;
  for (const gpb::FileDescriptorProto& file : set.file()) pending.push_back(&file);
  std::vector<gpb::FileDescriptorProto> added;
  while (!pending.empty()) {
    auto ready = pending.begin();
    while (ready != pending.end() && !dependenciesPresent(*pool, **ready)) ++ready;
    // When no file is ready, building the first one reports what it misses.
    const gpb::FileDescriptorProto& file = ready == pending.end() ? *pending.front() : **ready;
    pending.erase(ready == pending.end() ? pending.begin() : ready);

    // An identical file that is already loaded builds to the existing one; a different one fails.
    const bool known = pool->FindFileByName(file.name()) != nullptr;
    BuildErrors errors;
    if (pool->BuildFileCollectingErrors(file, &errors) == nullptr) {
      return "Failed to load '" + file.name() + "': " + errors.text();
    }
    if (!known) {
      added.push_back(file);
      added.back().clear_source_code_info();
    }
  }

  auto factory = std::make_unique<gpb::DynamicMessageFactory>(pool.get());
  m_files.reserve(m_files.size() + added.size());
  m_factory = std::move(factory);
  m_pool = std::move(pool);
  for (gpb::FileDescriptorProto& file : added) m_files.push_back(std::move(file));
  return {};
}

std::string PbSchema::clear() {
  if (m_users > 0) return "Failed to clear 'pb': an encode or decode is under way";
  auto pool = std::make_unique<gpb::DescriptorPool>();
  auto factory = std::make_unique<gpb::DynamicMessageFactory>(pool.get());
  m_factory = std::move(factory);
  m_pool = std::move(pool);
  m_files.clear();
  return {};
}

const gpb::Descriptor* PbSchema::findMessage(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return m_pool->FindMessageTypeByName(std::string(name));
}

const gpb::Message* PbSchema::prototype(const gpb::Descriptor* type) {
  return m_factory->GetPrototype(type);
}

}  // namespace korva::binding
