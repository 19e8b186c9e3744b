// read_scope: the strict reading of a stored scope. The text is parsed once
// (a key given twice or nesting over the limit is refused there), then each
// record is read from its object or array form by a table of its fields.
// A failure names where it happened, as a path from the top (items[3].rev).
#include <fmt/format.h>

#include <array>
#include <functional>
#include <limits>
#include <span>

#include "core/services/conversion/json_u32.h"
#include "core/services/conversion/scope.h"

namespace mor {

namespace {

// A failure on its way up, gathering the path; made into the Json error at the top.
struct ReadFailure {
  // Built from the inside out while the failure is handed up; empty when the fault lies with the
  // top value itself.
  std::string path;
  std::string message;
};
using Read = std::expected<void, ReadFailure>;

// Starts a failure with no path, since the reader that finds a fault does not know where its value
// sits; callers add that through within.
std::unexpected<ReadFailure> refuse(std::string message) { return std::unexpected(ReadFailure{"", std::move(message)}); }

// Puts segment in front of a failure's path and lets a success through unchanged. The dot is left
// out before an index and when the path is still empty: a bad rev in the fourth item grows from
// "rev" to "[3].rev" to "items[3].rev".
Read within(std::string_view segment, Read read) {
  if (read) return read;
  ReadFailure failure = std::move(read).error();
  if (!failure.path.empty() && failure.path.front() != '[') failure.path.insert(0, ".");
  failure.path.insert(0, segment);
  return std::unexpected(std::move(failure));
}

std::string_view type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    // 1.0 and 1e3 come here although their values are whole, because the parser goes by how the
    // number is written. The integer readers therefore refuse both.
    case Json::value_t::number_float: return "a number with a fraction or exponent";
    // Signed and unsigned integers are separate types in the library and share this wording.
    default: return "an integer";
  }
}

std::unexpected<ReadFailure> wrong_type(const Json& v, std::string_view expected) {
  return refuse(fmt::format("invalid type: {}, expected {}", type_name(v), expected));
}

Read read_text(const Json& v, std::string& out) {
  if (!v.is_string()) return wrong_type(v, "a string");
  out = v.get_ref<const std::string&>();
  return {};
}

// Null is a value here and clears out. A key that is absent never gets this far, so the field then
// keeps its default.
Read read_optional_text(const Json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_string()) return wrong_type(v, "a string or null");
  out = v.get_ref<const std::string&>();
  return {};
}

// Strict: 0, 1 and "true" are refused, not converted.
Read read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return wrong_type(v, "a boolean");
  out = v.get<bool>();
  return {};
}

// Integers within [0, max] or, for signed fields, the whole signed range.
Read read_unsigned(const Json& v, uint64_t max, uint64_t& out) {
  // The parser stores non-negative integers as unsigned and negative ones as signed, but
  // is_number_integer is true for both. The unsigned test has to come first, or values above the
  // signed range would be fetched through int64_t.
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
    // out already holds the number even when it is over max, so a caller may use it only after a
    // success.
    if (out <= max) return {};
    return refuse(fmt::format("invalid value: {}, expected an integer from 0 to {}", out, max));
  }
  if (v.is_number_integer()) {
    if (v.get<int64_t>() >= 0) {
      out = static_cast<uint64_t>(v.get<int64_t>());
      return {};
    }
    return refuse(fmt::format("invalid value: {}, expected an integer from 0 to {}", v.get<int64_t>(), max));
  }
  return wrong_type(v, fmt::format("an integer from 0 to {}", max));
}

Read read_u64(const Json& v, uint64_t& out) { return read_unsigned(v, std::numeric_limits<uint64_t>::max(), out); }

Read read_i64(const Json& v, int64_t& out) {
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    // Compared as unsigned before the cast: 9223372036854775807 passes, while 9223372036854775808
    // is refused instead of turning negative.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return refuse(fmt::format("invalid value: {}, expected a signed 64-bit integer", n));
    out = static_cast<int64_t>(n);
    return {};
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return {};
  }
  return wrong_type(v, "a signed 64-bit integer");
}

// Reads into a 64-bit local and narrows only after read_unsigned has accepted the number, so out
// is untouched on failure. 4294967295 is taken; 4294967296 is refused and does not become 0.
Read read_u32(const Json& v, uint32_t& out) {
  uint64_t n = 0;
  if (auto r = read_unsigned(v, std::numeric_limits<uint32_t>::max(), n); !r) return r;
  out = static_cast<uint32_t>(n);
  return {};
}

// Reads an array by calling each on every element and puts the index before the path of a failure.
// The list is emptied first, so a read replaces what was there. After a failure out holds the
// elements before the bad one and should be dropped.
template <class T, class Each>
Read read_list(const Json& v, std::vector<T>& out, Each each) {
  if (!v.is_array()) return wrong_type(v, "an array");
  out.clear();
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // Value-initialised afresh for each turn, so optional fields missing from one element show
    // their defaults and not values of the element before.
    T element{};
    if (auto r = within(fmt::format("[{}]", i), each(v[i], element)); !r) return r;
    out.push_back(std::move(element));
  }
  return {};
}

Read read_texts(const Json& v, std::vector<std::string>& out) { return read_list(v, out, read_text); }

// One row of a record's table. The read function writes through references captured from the
// caller, so a table must not outlive the record it fills. The place of a row in the table is also
// its place in the array form.
struct Field {
  std::string_view key;
  bool required;
  std::function<Read(const Json&)> read;
};

// An object by its keys (any order, unknown ones skipped), or, when
// `positional`, an array of the values in field order.
Read read_record(const Json& v, std::span<const Field> fields, bool positional = true) {
  if (v.is_object()) {
    // Indexed by table row without a bounds check, so no table may have more than 24 rows; the
    // longest, in read_scope_value, has 20. Raise the size before going beyond that.
    std::array<bool, 24> seen{};
    // Json hands out keys in byte order, not in the order of the text. With two bad values, the
    // one under the smaller key is reported.
    for (const auto& [key, value] : v.items()) {
      for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].key != key) continue;
        seen[f] = true;
        if (auto r = within(key, fields[f].read(value)); !r) return r;
        break;
      }
    }
    // Runs after the values have been read, so a bad value is reported before a missing field.
    // Among missing fields the first in the table is named.
    for (size_t f = 0; f < fields.size(); ++f)
      if (fields[f].required && !seen[f]) return refuse(fmt::format("missing field \"{}\"", fields[f].key));
    return {};
  }
  if (positional && v.is_array()) {
    // Values fill the table from the front, so those left off are its last rows. An item has 5
    // required fields out of 8 and takes 5 to 8 values.
    size_t required = 0;
    for (const Field& f : fields) required += f.required ? 1 : 0;
    if (v.size() < required || v.size() > fields.size())
      return refuse(fmt::format("invalid length {}, expected from {} to {} values", v.size(), required,
                                fields.size()));
    // The path uses the field's key even though the array has none: a bad fourth value of an item
    // is reported at rev.
    for (size_t f = 0; f < v.size(); ++f)
      if (auto r = within(fields[f].key, fields[f].read(v[f])); !r) return r;
    return {};
  }
  return wrong_type(v, positional ? "an object or an array" : "an object");
}

Read read_item(const Json& v, ScopeItem& item) {
  // The row order is part of the stored format, since array items are read by it. A new field
  // belongs at the end and must be optional, or items stored without it no longer read.
  const Field fields[] = {
      {"tag", true, [&](const Json& x) { return read_text(x, item.tag); }},
      {"source_type", true, [&](const Json& x) { return read_text(x, item.source_type); }},
      {"id", true, [&](const Json& x) { return read_text(x, item.id); }},
      {"rev", true, [&](const Json& x) { return read_i64(x, item.rev); }},
      {"contexts", true, [&](const Json& x) { return read_texts(x, item.contexts); }},
      {"kind", false, [&](const Json& x) { return read_text(x, item.kind); }},
      {"coverage", false, [&](const Json& x) { return read_bool(x, item.coverage); }},
      {"target", false, [&](const Json& x) { return read_bool(x, item.target); }},
  };
  return read_record(v, fields);
}

Read read_line(const Json& v, Line& line) {
  if (!v.is_object()) return wrong_type(v, "an object");
  // The kind is looked up before the other keys are read, because it decides which table applies;
  // that is why k may stand anywhere in the object. The chosen table does not list k, so
  // read_record skips it as an unknown key.
  auto k = v.find("k");
  if (k == v.end()) return refuse("missing field \"k\"");
  if (!k->is_string()) return within("k", wrong_type(*k, "one of \"h\", \"nb\", \"i\""));
  const std::string& kind = k->get_ref<const std::string&>();
  if (kind == "h") {
    HeadingLine h;
    const Field fields[] = {{"text", true, [&](const Json& x) { return read_text(x, h.text); }}};
    // Lines pass false for positional: without keys there would be no k to tell the kinds apart.
    // The line is assigned only after its record has been read whole, so a refused one leaves it
    // as it was.
    if (auto r = read_record(v, fields, false); !r) return r;
    line = std::move(h);
  } else if (kind == "nb") {
    NotebookLine nb;
    const Field fields[] = {
        {"id", true, [&](const Json& x) { return read_text(x, nb.id); }},
        {"title", true, [&](const Json& x) { return read_bool(x, nb.title); }},
        {"target", false, [&](const Json& x) { return read_bool(x, nb.target); }},
    };
    if (auto r = read_record(v, fields, false); !r) return r;
    line = std::move(nb);
  } else if (kind == "i") {
    ItemLine i;
    const Field fields[] = {
        {"item", true, [&](const Json& x) { return read_u64(x, i.item); }},
        {"depth", true,
         [&](const Json& x) -> Read {
           uint64_t depth = 0;
           // 255 is the most the uint8_t depth can hold. The check comes before the cast, which
           // would turn 256 into 0.
           if (auto r = read_unsigned(x, 255, depth); !r) return r;
           i.depth = static_cast<uint8_t>(depth);
           return {};
         }},
        {"answer", false, [&](const Json& x) { return read_bool(x, i.answer); }},
        {"cont", false, [&](const Json& x) { return read_bool(x, i.cont); }},
    };
    if (auto r = read_record(v, fields, false); !r) return r;
    line = i;
  } else {
    // The failure is placed at k, not at the line, so the path ends in lines[0].k.
    return within("k", refuse(fmt::format("unknown variant \"{}\", expected one of \"h\", \"nb\", \"i\"", kind)));
  }
  return {};
}

Read read_unit(const Json& v, Unit& unit, ScopeForm form) {
  const Field fields[] = {
      {"lines", true, [&](const Json& x) { return read_list(x, unit.lines, read_line); }},
      {"day", false, [&](const Json& x) { return read_optional_text(x, unit.day); }},
      {"target", false,
       [&](const Json& x) -> Read {
         // Null leaves target at its default, false. The form reaches every unit through this
         // reader, so null is taken in units as well as in context_unit.
         if (form == ScopeForm::EarlyProposal && x.is_null()) return {};
         return read_bool(x, unit.target);
       }},
  };
  return read_record(v, fields);
}

Read read_standing(const Json& v, Standing& standing) {
  if (!v.is_string()) return wrong_type(v, "a standing word");
  const std::string& word = v.get_ref<const std::string&>();
  auto known = standing_from_word(word);
  // The words in this message are written out by hand; a new Standing has to be added here as well
  // as in standing_from_word.
  if (!known)
    return refuse(fmt::format("unknown variant \"{}\", expected one of \"converted\", \"saved\", \"needs_answer\", "
                              "\"allowed_once\", \"declined\", \"unavailable\"",
                              word));
  standing = *known;
  return {};
}

Read read_context(const Json& v, ScopeContext& context) {
  const Field fields[] = {
      {"id", true, [&](const Json& x) { return read_text(x, context.id); }},
      {"standing", true, [&](const Json& x) { return read_standing(x, context.standing); }},
  };
  return read_record(v, fields);
}

Read read_notebook(const Json& v, ConversionNotebook& nb) {
  // All seven fields are required, so the array form needs exactly seven values.
  const Field fields[] = {
      {"id", true, [&](const Json& x) { return read_text(x, nb.id); }},
      {"title", true, [&](const Json& x) { return read_text(x, nb.title); }},
      {"notes", true, [&](const Json& x) { return read_i64(x, nb.notes); }},
      {"notes_included", true, [&](const Json& x) { return read_i64(x, nb.notes_included); }},
      {"title_included", true, [&](const Json& x) { return read_bool(x, nb.title_included); }},
      {"excluded_by_you", true, [&](const Json& x) { return read_bool(x, nb.excluded_by_you); }},
      {"contexts", true, [&](const Json& x) { return read_texts(x, nb.contexts); }},
  };
  return read_record(v, fields);
}

Read read_left_out(const Json& v, LeftOut& left_out) {
  const Field fields[] = {
      {"what", true, [&](const Json& x) { return read_text(x, left_out.what); }},
      {"reason", true, [&](const Json& x) { return read_text(x, left_out.reason); }},
      {"count", true, [&](const Json& x) { return read_i64(x, left_out.count); }},
  };
  return read_record(v, fields);
}

Read read_scope_value(const Json& v, Scope& s, ScopeForm form) {
  // read_list calls its reader with the value and the element only, so the form is bound here.
  auto unit = [form](const Json& x, Unit& u) { return read_unit(x, u, form); };
  // Tells an empty contexts list from an absent one, which s.contexts alone could not show.
  bool has_contexts = false;
  // The rows stand in the order of Scope's fields, which the array form relies on. v is read like
  // the other numbers and not compared with kScopeVersion, so any signed 64-bit value is taken.
  const Field fields[] = {
      {"v", true, [&](const Json& x) { return read_i64(x, s.v); }},
      {"context_id", true, [&](const Json& x) { return read_text(x, s.context_id); }},
      {"budget_chars", true, [&](const Json& x) { return read_u64(x, s.budget_chars); }},
      {"output_tokens", true, [&](const Json& x) { return read_u32(x, s.output_tokens); }},
      {"item_cap", true, [&](const Json& x) { return read_u64(x, s.item_cap); }},
      {"hierarchical", true, [&](const Json& x) { return read_bool(x, s.hierarchical); }},
      {"items", true, [&](const Json& x) { return read_list(x, s.items, read_item); }},
      {"context_unit", true, [&](const Json& x) { return unit(x, s.context_unit); }},
      {"units", true, [&](const Json& x) { return read_list(x, s.units, unit); }},
      {"maps", true,
       [&](const Json& x) {
         // Two lists deep, so a failure carries two indexes: the second position of the first map
         // is reported at maps[0][1].
         return read_list(x, s.maps, [](const Json& m, std::vector<uint64_t>& positions) {
           return read_list(m, positions, read_u64);
         });
       }},
      {"contexts", form == ScopeForm::Current,
       [&](const Json& x) {
         has_contexts = true;
         return read_list(x, s.contexts, read_context);
       }},
      {"excluded_notebooks", true, [&](const Json& x) { return read_texts(x, s.excluded_notebooks); }},
      {"notebooks", true, [&](const Json& x) { return read_list(x, s.notebooks, read_notebook); }},
      {"left_out", true, [&](const Json& x) { return read_list(x, s.left_out, read_left_out); }},
      {"thoughts", true, [&](const Json& x) { return read_i64(x, s.thoughts); }},
      {"answers", true, [&](const Json& x) { return read_i64(x, s.answers); }},
      {"notes", true, [&](const Json& x) { return read_i64(x, s.notes); }},
      {"references", true, [&](const Json& x) { return read_i64(x, s.references); }},
      {"target", false, [&](const Json& x) { return read_optional_text(x, s.target); }},
      {"sources", false, [&](const Json& x) { return read_texts(x, s.sources); }},
  };
  if (auto r = read_record(v, fields); !r) return r;
  if (form == ScopeForm::EarlyProposal && !has_contexts) {
    // The early proposal writer kept the same records under "standing".
    auto standing = v.is_object() ? v.find("standing") : v.end();
    // An array has no keys, so its lookup also gives end() and a positional scope without contexts
    // is refused like an object without either key.
    if (standing == v.end()) return refuse("missing field \"contexts\"");
    // A fault in here is reported under the key the text really has, as in standing[0].standing.
    return within("standing", read_list(*standing, s.contexts, read_context));
  }
  return {};
}

}  // namespace

Result<Scope> read_scope(std::string_view text, ScopeForm form) {
  MOR_ASSIGN(Json value, parse_json_strict(text));
  Scope scope;
  if (auto r = read_scope_value(value, scope, form); !r) {
    const ReadFailure& failure = r.error();
    // Without a path the fault is in the scope as a whole, as in: scope: missing field "v".
    if (failure.path.empty()) return fail(CoreError::json("scope: " + failure.message));
    return fail(CoreError::json(fmt::format("scope at {}: {}", failure.path, failure.message)));
  }
  return scope;
}

// Reads the number at next and moves next past it. At the end of the array the result is an empty
// optional, not an error, and next stays put. A value that is no uint32_t is an error, and next
// then still points at it.
Result<std::optional<uint32_t>> json_next_opt_u32(const Json& array, size_t& next) {
  if (!array.is_array()) return fail(CoreError::json(fmt::format("invalid type: {}, expected an array", type_name(array))));
  if (next >= array.size()) return std::optional<uint32_t>{};
  MOR_ASSIGN(uint32_t n, json_next_opt_value(array[next]));
  ++next;
  return std::optional<uint32_t>(n);
}

Result<uint32_t> json_next_opt_value(const Json& value) {
  uint32_t n = 0;
  // The path can be left out: read_u32 looks at a single value and adds no segment.
  if (auto r = read_u32(value, n); !r) return fail(CoreError::json(r.error().message));
  return n;
}

}  // namespace mor
