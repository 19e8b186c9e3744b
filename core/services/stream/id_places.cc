/*
 * Copies ids into large blocks and maps each to its row through a hash table with linear probing.
 * A slot holds one more than an index into keys_ and places_, which grow in step, so a larger
 * table is refilled from keys_ alone. IdPlaces stores only views, so an id goes through
 * IdArena::keep, or other lasting storage, before add.
 */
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

// Eight bytes at a time, one multiply each (the last eight overlapping the
// ones before), and one full mix at the end: ids are short text, most alike
// in their first bytes, so every byte takes part.
uint64_t hash_bytes(std::string_view s) {
  constexpr uint64_t k = 0x9fb21c651e98df25ULL;
  // Short ids are padded with zeros in v, so only the length in the seed tells "a" from "a"
  // followed by a zero byte.
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ (s.size() * k);
  const char* p = s.data();
  size_t left = s.size();
  uint64_t v = 0;
  if (left < 8) {
    for (size_t i = 0; i < left; ++i) v |= uint64_t{static_cast<uint8_t>(p[i])} << (8 * i);
    return mix((h ^ v) * k);
  }
  for (; left > 8; left -= 8, p += 8) {
    std::memcpy(&v, p, 8);
    h = (h ^ v) * k;
    h ^= h >> 29;
  }
  std::memcpy(&v, s.data() + s.size() - 8, 8);
  return mix((h ^ v) * k);
}

}  // namespace

std::string_view IdArena::keep(std::string_view bytes) {
  if (bytes.empty()) return {};  // before any block there is nowhere to copy to, not even nothing
  // What is left of the old block is given up. An id of 70,000 bytes gets a block of just that
  // size.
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

// Compares no ids, so the key must not be in the table yet, and a slot must be free.
void IdPlaces::place_slot(uint64_t hash, uint32_t key_plus_one) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].key_plus_one != 0) i = (i + 1) & mask;
  slots_[i] = Slot{static_cast<uint32_t>(hash >> 32), key_plus_one};
}

void IdPlaces::reserve(size_t ids) {
  // A power of two, so that hash & mask can reach every slot: 8 ids give 16 slots, 9 give 32.
  size_t wanted = 16;
  while (wanted < ids * 2) wanted *= 2;
  keys_.reserve(ids);
  places_.reserve(ids);
  if (wanted <= slots_.size()) return;
  slots_.assign(wanted, Slot{});
  for (size_t k = 0; k < keys_.size(); ++k) place_slot(hash_bytes(keys_[k]), static_cast<uint32_t>(k + 1));
}

void IdPlaces::add(std::string_view id, size_t place) {
  // At least half the slots stay empty, so every probe ends: a ninth id would need 18 of 16, and
  // the table grows to 32. This comes before the probe because growing moves the slots.
  if ((keys_.size() + 1) * 2 > slots_.size()) reserve(std::max<size_t>(8, keys_.size() * 2));
  const uint64_t hash = hash_bytes(id);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  for (; slots_[i].key_plus_one != 0; i = (i + 1) & mask)
    if (slots_[i].tag == tag && keys_[slots_[i].key_plus_one - 1] == id) return;
  keys_.push_back(id);
  places_.push_back(place);
  slots_[i] = Slot{tag, static_cast<uint32_t>(keys_.size())};
}

size_t IdPlaces::find(std::string_view id) const {
  // With no slots the mask would wrap to all ones and the probe would read outside the table.
  if (slots_.empty()) return kNone;
  const uint64_t hash = hash_bytes(id);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].key_plus_one != 0; i = (i + 1) & mask)
    if (slots_[i].tag == tag && keys_[slots_[i].key_plus_one - 1] == id) return places_[slots_[i].key_plus_one - 1];
  return kNone;
}

}  // namespace mor
