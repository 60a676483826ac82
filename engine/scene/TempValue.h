#pragma once
// Internal to engine/scene: a value of a field's type in local storage. Properties are read and written
// whole through one.
#include <cstddef>

#include "engine/scene/Reflection.h"

namespace korva::detail {

class TempValue {
 public:
  explicit TempValue(const FieldType& type);
  ~TempValue();
  TempValue(const TempValue&) = delete;
  TempValue& operator=(const TempValue&) = delete;
  void* get() { return m_buffer; }

 private:
  const FieldType& m_type;
  alignas(std::max_align_t) unsigned char m_buffer[kPropertyValueMax];
};

}  // namespace korva::detail
