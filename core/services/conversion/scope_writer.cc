// scope_to_json: the compact text of a Scope, written by hand so that the
// bytes are fixed by this file alone (key order, escapes, numbers).
#include <fmt/format.h>

#include <charconv>
#include <type_traits>

#include "core/base/words.h"
#include "core/services/conversion/scope.h"

namespace mor {

namespace {

// One table serves both directions: standing_word writes from it and standing_from_word reads it
// back, so changing a word changes what is written and what is accepted together.
constexpr std::string_view kStandingWords[] = {"converted", "saved", "needs_answer", "allowed_once", "declined",
                                               "unavailable"};

// Escapes quotes, backslashes and control characters and copies every other byte as it is. Text
// beyond ASCII therefore stays in its own encoding, and nothing here checks that it is valid
// UTF-8.
void put_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    // Where char is signed, a byte of 0x80 or more is negative and would pass the test below 0x20,
    // so the comparison and the shifts use the unsigned value.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// bool meets this constraint too, but std::to_chars has no usable overload for it, so truth values
// go through put_bool.
template <class N>
  requires std::is_integral_v<N>
void put_number(std::string& out, N n) {
  // The longest 64-bit values, 18446744073709551615 and the lowest negative one, take 20
  // characters, so to_chars cannot run out of room and its error code is not read. It writes no
  // terminator, hence the append by range.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  out.append(buffer, end);
}

void put_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

// Each call writes `,"key":` (no comma before the first key of an object).
class Object {
 public:
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  // The closing brace is written when the Object leaves scope, so a writer function puts all its
  // values in before it returns and needs no closing step.
  ~Object() { out_ += '}'; }
  // A copy would write a second closing brace when destroyed.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // Returns the output itself so that the value can be written straight after the colon. Exactly
  // one value must follow each call. The key is not escaped, so it must be plain text without
  // quotes, backslashes or control characters.
  std::string& key(std::string_view k) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += k;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Calls put(out, element) for each element in order, with commas only between them; an empty list
// gives [].
template <class T, class Put>
void put_list(std::string& out, const std::vector<T>& list, Put put) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    put(out, list[i]);
  }
  out += ']';
}

void put_texts(std::string& out, const std::vector<std::string>& texts) {
  put_list(out, texts, [](std::string& o, const std::string& s) { put_string(o, s); });
}

void put_item(std::string& out, const ScopeItem& item) {
  Object o(out);
  put_string(o.key("tag"), item.tag);
  put_string(o.key("source_type"), item.source_type);
  put_string(o.key("id"), item.id);
  put_number(o.key("rev"), item.rev);
  put_texts(o.key("contexts"), item.contexts);
  put_string(o.key("kind"), item.kind);
  put_bool(o.key("coverage"), item.coverage);
  put_bool(o.key("target"), item.target);
}

// The "k" value tells a reader which kind of line follows and so which keys to expect.
void put_line(std::string& out, const Line& line) {
  Object o(out);
  if (const auto* h = std::get_if<HeadingLine>(&line)) {
    put_string(o.key("k"), "h");
    put_string(o.key("text"), h->text);
  } else if (const auto* nb = std::get_if<NotebookLine>(&line)) {
    put_string(o.key("k"), "nb");
    put_string(o.key("id"), nb->id);
    put_bool(o.key("title"), nb->title);
    put_bool(o.key("target"), nb->target);
  } else {
    // The last branch takes what is left to be an ItemLine; std::get throws if the variant holds
    // something else, so a new kind of line needs its own branch above.
    const auto& i = std::get<ItemLine>(line);
    put_string(o.key("k"), "i");
    put_number(o.key("item"), i.item);
    put_number(o.key("depth"), static_cast<unsigned>(i.depth));
    put_bool(o.key("answer"), i.answer);
    put_bool(o.key("cont"), i.cont);
  }
}

void put_unit(std::string& out, const Unit& unit) {
  Object o(out);
  put_list(o.key("lines"), unit.lines, put_line);
  // The key is written even without a day, with null as its value, so each unit has the same keys.
  if (unit.day) put_string(o.key("day"), *unit.day);
  else o.key("day") += "null";
  put_bool(o.key("target"), unit.target);
}

void put_context(std::string& out, const ScopeContext& context) {
  Object o(out);
  put_string(o.key("id"), context.id);
  put_string(o.key("standing"), standing_word(context.standing));
}

}  // namespace

std::string_view standing_word(Standing standing) { return enum_word(kStandingWords, standing); }
std::optional<Standing> standing_from_word(std::string_view word) {
  return enum_from_word<Standing>(kStandingWords, word);
}

// Takes the output first and the value second, the shape put_list expects of its callback, as does
// append_left_out_json.
void append_notebook_json(std::string& out, const ConversionNotebook& notebook) {
  Object o(out);
  put_string(o.key("id"), notebook.id);
  put_string(o.key("title"), notebook.title);
  put_number(o.key("notes"), notebook.notes);
  put_number(o.key("notes_included"), notebook.notes_included);
  put_bool(o.key("title_included"), notebook.title_included);
  put_bool(o.key("excluded_by_you"), notebook.excluded_by_you);
  put_texts(o.key("contexts"), notebook.contexts);
}

void append_left_out_json(std::string& out, const LeftOut& left_out) {
  Object o(out);
  put_string(o.key("what"), left_out.what);
  put_string(o.key("reason"), left_out.reason);
  put_number(o.key("count"), left_out.count);
}

// Adds to whatever out already holds, so a scope can be embedded in a larger text. The order of
// the calls is the order of the keys, so moving one changes the bytes.
void append_scope_json(std::string& out, const Scope& scope) {
  Object o(out);
  put_number(o.key("v"), scope.v);
  put_string(o.key("context_id"), scope.context_id);
  put_number(o.key("budget_chars"), scope.budget_chars);
  put_number(o.key("output_tokens"), scope.output_tokens);
  put_number(o.key("item_cap"), scope.item_cap);
  put_bool(o.key("hierarchical"), scope.hierarchical);
  put_list(o.key("items"), scope.items, put_item);
  put_unit(o.key("context_unit"), scope.context_unit);
  put_list(o.key("units"), scope.units, put_unit);
  // Each map becomes an inner array: {{0, 2}, {1}} is written as [[0,2],[1]].
  put_list(o.key("maps"), scope.maps, [](std::string& out2, const std::vector<uint64_t>& map) {
    put_list(out2, map, [](std::string& o2, uint64_t n) { put_number(o2, n); });
  });
  put_list(o.key("contexts"), scope.contexts, put_context);
  put_texts(o.key("excluded_notebooks"), scope.excluded_notebooks);
  put_list(o.key("notebooks"), scope.notebooks, append_notebook_json);
  put_list(o.key("left_out"), scope.left_out, append_left_out_json);
  put_number(o.key("thoughts"), scope.thoughts);
  put_number(o.key("answers"), scope.answers);
  put_number(o.key("notes"), scope.notes);
  put_number(o.key("references"), scope.references);
  if (scope.target) put_string(o.key("target"), *scope.target);
  else o.key("target") += "null";
  put_texts(o.key("sources"), scope.sources);
}

Result<std::string> scope_to_json(const Scope& scope) {
  std::string out;
  // Only an estimate to save reallocations, as the string still grows when needed: 10 items and 5
  // units reserve 256 + 1600 + 320 = 2176 bytes.
  out.reserve(256 + scope.items.size() * 160 + scope.units.size() * 64);
  append_scope_json(out, scope);
  return out;
}

}  // namespace mor
