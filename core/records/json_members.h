// A JSON object built by appending its members in order. Its keys are distinct
// literals, so none is looked for first, as the object's own insertion would
// (a walk over the members so far), and room for them all is made up front, so
// no member is copied as the object grows (their keys are const: moving a
// member copies it).
#pragma once

#include <cstddef>
#include <utility>

#include "core/base/json.h"

namespace mor {

class JsonMembers {
 public:
  explicit JsonMembers(size_t count) { members().reserve(count); }

  template <class Value>
  JsonMembers& add(const char* key, Value&& value) {
    members().emplace_back(key, std::forward<Value>(value));
    return *this;
  }

  OrderedJson take() { return std::move(object_); }

 private:
  OrderedJson::object_t::Container& members() {
    return static_cast<OrderedJson::object_t::Container&>(object_.get_ref<OrderedJson::object_t&>());
  }

  OrderedJson object_ = OrderedJson(OrderedJson::value_t::object);
};

}  // namespace mor
