/*
 * Titles are turned into names in two stages: a pure function cleans the text, then a chooser
 * object settles clashes with the names it gave earlier. Clashes are looked up by the folded name,
 * while the name handed out keeps its spelling. The choosers depend on call order, as the first
 * title to ask gets the shortest name, so one object has to serve a whole folder.
 */
#include "core/services/export/export_names.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "core/base/text.h"

namespace mor::md {

namespace {

// Counts code points, hyphens included; in UTF-8 the slug can be up to 240 bytes long.
constexpr size_t kSlugChars = 60;

bool kept_in_slug(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  auto category = u_charType(u);
  // The last two categories let in numbers that are not decimal digits, such as "Ⅻ" and "½".
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string folded(std::string_view name) { return unicode_lower(name); }

std::string encode_bytes(std::string_view text, bool (*encoded)(unsigned char)) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Without the cast, bytes of multi-byte characters could be negative where char is signed, and
    // a test like c <= 0x20 would encode them.
    auto c = static_cast<unsigned char>(ch);
    if (encoded(c))
      out += fmt::format("%{:02X}", c);
    else
      out += ch;
  }
  return out;
}

}  // namespace

std::string slug(std::string_view text) {
  std::string out;
  size_t kept = 0;
  bool pending_hyphen = false;
  for (char32_t c : utf8_decode(text)) {
    if (!kept_in_slug(c)) {
      // The hyphen waits until another kept character follows. That folds a run into one and
      // leaves none at the start or for a trailing run.
      pending_hyphen = !out.empty();
      continue;
    }
    if (pending_hyphen) {
      // With 60 kept the hyphen no longer fits. With 59 it becomes the sixtieth and the check
      // below stops the loop, so a cut slug can end in "-".
      if (kept == kSlugChars) break;
      out += '-';
      ++kept;
      pending_hyphen = false;
    }
    if (kept == kSlugChars) break;
    out += (c >= 'A' && c <= 'Z') ? utf8_encode(c - 'A' + 'a') : utf8_encode(c);
    ++kept;
  }
  return out.empty() ? "untitled" : out;
}

std::string percent_encode(std::string_view name) {
  return encode_bytes(name, [](unsigned char c) {
    return c == ' ' || c == '#' || c == '%' || c == '(' || c == ')' || c == '<' || c == '>' || c == '?';
  });
}

std::string encode_url_target(std::string_view url) {
  return encode_bytes(url, [](unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '(' || c == ')';
  });
}

std::string two_digits(int64_t n) { return fmt::format("{:02}", n); }

std::string notebook_folder_name(int64_t position, std::string_view title) {
  return two_digits(position) + "-" + slug(title);
}

bool TakenNames::taken(std::string_view name) const { return folded_.contains(folded(name)); }
void TakenNames::take(std::string_view name) { folded_.insert(folded(name)); }

std::string ContextFileNames::choose(std::string_view title, std::string_view id) {
  std::string base = slug(title);
  std::string name = base + ".md";
  if (taken_.taken(name)) {
    std::string longer = base + "-" + std::string(id.substr(id.size() > 6 ? id.size() - 6 : 0));
    name = longer + ".md";
    // Each n gives a new name and only finitely many are taken, so the loop ends.
    for (int n = 2; taken_.taken(name); ++n) name = fmt::format("{}-{}.md", longer, n);
  }
  taken_.take(name);
  return name;
}

AttachmentNames::Choice AttachmentNames::choose(std::string_view locator, std::string_view title) {
  // The NUL keeps pairs apart that would otherwise join to the same text, such as "ab" + "c" and
  // "a" + "bc".
  std::string key = std::string(locator) + '\0' + std::string(title);
  if (auto it = by_content_.find(key); it != by_content_.end()) return {it->second, false};
  std::string clean(title);
  for (char& c : clean)
    if (c == '/' || c == '\\') c = '_';
  std::string content = folded(locator);
  std::string name;
  // Tries 8, 16, 32 and so on; substr stops at the locator's end.
  for (size_t prefix = 8;; prefix *= 2) {
    name = std::string(locator.substr(0, prefix)) + "-" + clean;
    auto given = given_.find(folded(name));
    if (given == given_.end()) break;
    // The same stored file under a title that differs only in letter case: one copy serves both.
    // A locator too short to grow is no stored file's name, so nothing is copied for it anyway.
    if (given->second.content == content || prefix >= locator.size()) {
      // This spelling is remembered too, so the next call with it is answered by the lookup at the
      // top.
      by_content_.emplace(std::move(key), given->second.name);
      return {given->second.name, false};
    }
  }
  given_.emplace(folded(name), Given{content, name});
  by_content_.emplace(std::move(key), name);
  return {name, true};
}

}  // namespace mor::md
