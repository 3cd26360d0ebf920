// The encoder's side of type descriptions: which C++ types this stream has described, under
// which ids, and the writers of the definition messages.
//
// Ids are handed out per encoder from 65. A type is described once per stream, before the
// first value that uses it; the codec traits call `assign` before describing a record's
// fields, so a record that holds lists of itself finds its own id already taken.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn::gob::internal {

// One address per C++ type, without RTTI: `&typeKey<T>` identifies T.
template <class T>
inline constexpr char typeKey = 0;

class TypeSink {
 public:
  // The stream so far: definition and value messages.
  std::string out;

  // The id already given to `key`, or 0.
  int64_t known(const void* key) const;
  // Gives `key` the next id.
  int64_t assign(const void* key);

  // Each appends one definition message for `id`.
  void defineSlice(int64_t id, const std::string& name, int64_t elem);
  void defineMap(int64_t id, const std::string& name, int64_t key, int64_t elem);
  void defineStruct(int64_t id, const std::string& name,
                    const std::vector<std::pair<const char*, int64_t>>& fields);

  // Appends one message: its byte count, then `body`.
  void message(const std::string& body);

 private:
  std::map<const void*, int64_t> ids_;
  int64_t next_ = 65;
};

}  // namespace vorn::gob::internal
