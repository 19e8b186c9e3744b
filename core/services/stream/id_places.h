// The ids of a context's thoughts read once, and where each lies among the
// rows: the bytes kept in a few large blocks (no string for each row) and
// found again through one flat open-addressing table, each id's bytes hashed
// once, no node to allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace mor {

// Bytes kept for the life of the arena; a view it gives stays valid when the
// arena is moved.
class IdArena {
 public:
  std::string_view keep(std::string_view bytes);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
};

// Each kept id's place among the rows. The ids are views the caller keeps
// alive (an IdArena); the first place given for an id is the one found.
class IdPlaces {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  void reserve(size_t ids);
  void add(std::string_view id, size_t place);
  size_t find(std::string_view id) const;
  size_t size() const { return keys_.size(); }

 private:
  // Eight bytes, so that the table of a big context stays in the cache: most
  // of the ids a read looks up are not there, and their tag tells so without
  // reading their bytes.
  struct Slot {
    uint32_t tag = 0;        // the hash's high half
    uint32_t key_plus_one = 0;  // into keys_ and places_; 0: empty
  };
  void place_slot(uint64_t hash, uint32_t key_plus_one);

  std::vector<Slot> slots_;
  std::vector<std::string_view> keys_;
  std::vector<size_t> places_;
};

}  // namespace mor
