#include "core/services/stream/id_places.h"

#include <algorithm>
#include <cstring>

namespace mor {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0x7fb5d329728ea185ULL;
  h ^= h >> 27;
  h *= 0x81dadef4bc2dd44dULL;
  return h ^ (h >> 33);
}

// Eight bytes at a time: ids are short text of a fixed size, most alike in
// their first bytes (their time), so every byte takes part.
uint64_t hash_bytes(std::string_view s) {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t v = 0;
    std::memcpy(&v, s.data() + i, 8);
    h = mix(h ^ v);
  }
  if (i < s.size()) {
    uint64_t v = 0;
    std::memcpy(&v, s.data() + i, s.size() - i);
    h = mix(h ^ v ^ 0xff);
  }
  return h;
}

bool same(uint64_t hash, std::string_view id, const char* bytes, uint32_t length, uint64_t slot_hash) {
  return slot_hash == hash && length == id.size() && std::memcmp(bytes, id.data(), id.size()) == 0;
}

}  // namespace

std::string_view IdArena::keep(std::string_view bytes) {
  if (bytes.size() > left_) {
    const size_t size = std::max(kBlockBytes, bytes.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    free_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(free_, bytes.data(), bytes.size());
  std::string_view kept(free_, bytes.size());
  free_ += bytes.size();
  left_ -= bytes.size();
  return kept;
}

void IdPlaces::reserve(size_t ids) {
  size_t wanted = 16;
  while (wanted < ids * 2) wanted *= 2;
  if (wanted <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(wanted, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.place_plus_one == 0) continue;
    size_t i = s.hash & mask;
    while (slots_[i].place_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void IdPlaces::grow() { reserve(std::max<size_t>(16, slots_.size())); }

void IdPlaces::add(std::string_view id, size_t place) {
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const uint64_t hash = hash_bytes(id);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  for (; slots_[i].place_plus_one != 0; i = (i + 1) & mask)
    if (same(hash, id, slots_[i].bytes, slots_[i].length, slots_[i].hash)) return;
  slots_[i] = Slot{hash, id.data(), static_cast<uint32_t>(id.size()), static_cast<uint32_t>(place + 1)};
  ++size_;
}

size_t IdPlaces::find(std::string_view id) const {
  if (slots_.empty()) return kNone;
  const uint64_t hash = hash_bytes(id);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].place_plus_one != 0; i = (i + 1) & mask)
    if (same(hash, id, slots_[i].bytes, slots_[i].length, slots_[i].hash)) return slots_[i].place_plus_one - 1;
  return kNone;
}

}  // namespace mor
