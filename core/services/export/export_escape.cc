/*
 * Text is walked line by line while a FenceTracker remembers whether a code fence is open; a line
 * outside a fence goes to append_escaped, which asks escape_at for the offset of a single
 * backslash and puts it in. closing_fence runs the same tracker, so both functions agree on what
 * counts as fenced. The predicates expect a line whose carriage return and leading spaces, three
 * at most, are already cut off. Titles take another path: single_line, link_text and heading_text
 * know nothing of fences.
 */
#include "core/services/export/export_escape.h"

#include <optional>

#include "core/services/export/export_text.h"

namespace mor::md {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A line split at "\n" may still end in "\r", which is_blank does not accept, so "---\r" would not
// be seen as a rule. The cut is for judging only; what is written out keeps the "\r".
std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

size_t leading_spaces(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// Open and close code fences line by line, as a reader does.
class FenceTracker {
 public:
  // True when the line opens, belongs to or closes a fence.
  bool feed(std::string_view line) {
    line = without_cr(line);
    size_t spaces = leading_spaces(line);
    // Four or more spaces can neither open nor close a fence, so the state stays: the line is code
    // if a fence is open and ordinary text if not.
    if (spaces > 3) return open_.has_value();
    std::string_view rest = line.substr(spaces);
    char mark = rest.empty() ? '\0' : rest[0];
    size_t run = 0;
    while (run < rest.size() && rest[run] == mark) ++run;
    if (open_) {
      // Closing takes the same mark, a run at least as long and only blanks after it: inside a
      // fence opened with four backticks, a line of three is still code.
      if (mark == open_->mark && run >= open_->length &&
          rest.substr(run).find_first_not_of(" \t") == std::string_view::npos)
        open_.reset();
      return true;
    }
    if ((mark != '`' && mark != '~') || run < 3) return false;
    // A backtick fence cannot have a backtick later on its line; such a line is inline code, while
    // "~~~" has no such limit.
    if (mark == '`' && rest.substr(run).find('`') != std::string_view::npos) return false;
    open_ = Fence{mark, run};
    return true;
  }
  // The empty string also stands for "no fence is open", and closing_fence relies on that.
  std::string closer() const { return open_ ? std::string(open_->length, open_->mark) : std::string(); }

 private:
  struct Fence {
    char mark;
    size_t length;
  };
  std::optional<Fence> open_;
};

// "[label]:" with the label unclosed on its line counts too: a label may run on.
bool starts_definition(std::string_view rest) {
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == '\\') {
      // Steps over the escaped character, so the bracket in "\]" does not end the label.
      ++i;
    } else if (rest[i] == '[') {
      return false;
    } else if (rest[i] == ']') {
      // With i at 1 the label is empty, and "[]:" defines nothing.
      return i > 1 && i + 1 < rest.size() && rest[i + 1] == ':';
    }
  }
  return true;
}

bool starts_task_box(std::string_view rest) {
  return rest.size() >= 3 && rest[0] == '[' && (rest[1] == ' ' || rest[1] == 'x' || rest[1] == 'X') &&
         rest[2] == ']' && (rest.size() == 3 || is_blank(rest[3]));
}

// Three or more of `mark` with nothing but blanks between and after.
bool is_rule(std::string_view rest, char mark) {
  size_t marks = 0;
  for (char c : rest) {
    if (c == mark)
      ++marks;
    else if (!is_blank(c))
      return false;
  }
  return marks >= 3;
}

// A run of `mark`, then only blanks.
bool is_underline(std::string_view rest, char mark) {
  // The first character that is not `mark`: 0 means no run at all, npos means the line is nothing
  // but marks. For "---  " it is 3, and only blanks follow.
  size_t run = rest.find_first_not_of(mark);
  return run != 0 && (run == std::string_view::npos || rest.find_first_not_of(" \t", run) == std::string_view::npos);
}

// Where a backslash goes so that the line reads as text, or npos when it already does.
size_t escape_at(std::string_view rest, bool opening) {
  if (rest.empty()) return std::string_view::npos;
  char c = rest[0];
  bool marker_alone = rest.size() == 1 || is_blank(rest[1]);
  switch (c) {
    case '-':
    case '*':
    case '_':
    case '+':
    case '=':
      // Rules allow blanks between the marks, so "* * *" and "_ _ _" end here; "+" and "=" never
      // form one.
      if (c != '+' && c != '=' && is_rule(rest, c)) return 0;
      if ((c == '-' || c == '=') && is_underline(rest, c)) return 0;
      if ((c == '-' || c == '*' || c == '+') && marker_alone) return 0;  // a bullet
      return std::string_view::npos;
    case '#': {
      size_t run = rest.find_first_not_of('#');
      // A line such as "##" has no other character, so its whole length is the count.
      size_t hashes = run == std::string_view::npos ? rest.size() : run;
      // Seven hashes, or "#tag" with no blank after the run, are already plain text.
      return hashes <= 6 && (hashes == rest.size() || is_blank(rest[hashes])) ? 0 : std::string_view::npos;
    }
    case '>': return 0;
    case '<':
      return rest.size() > 1 && (is_letter(rest[1]) || rest[1] == '/' || rest[1] == '!' || rest[1] == '?')
                 ? 0
                 : std::string_view::npos;
    case '[': return starts_definition(rest) || (opening && starts_task_box(rest)) ? 0 : std::string_view::npos;
    default: break;
  }
  size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) ++digits;
  // A list number has at most nine digits, and digits alone at the line's end have no delimiter to
  // escape.
  if (digits == 0 || digits > 9 || digits == rest.size()) return std::string_view::npos;
  char delimiter = rest[digits];
  if (delimiter != '.' && delimiter != ')') return std::string_view::npos;
  // The backslash goes before the delimiter, since one before a digit would be shown as a
  // backslash: "12. x" gives 2 and becomes "12\. x".
  return digits + 1 == rest.size() || is_blank(rest[digits + 1]) ? digits : std::string_view::npos;
}

void append_escaped(std::string& out, std::string_view line, bool opening) {
  if (opening && !line.empty() && is_blank(line[0])) {
    // Only the first blank is replaced. The line then starts with "&", so a marker further on no
    // longer stands at its start and needs no backslash: "  - a" becomes "&#32; - a".
    out.append(line[0] == ' ' ? "&#32;" : "&#9;").append(line.substr(1));
    return;
  }
  std::string_view bare = without_cr(line);
  size_t spaces = leading_spaces(bare);
  size_t at = spaces > 3 ? std::string_view::npos : escape_at(bare.substr(spaces), opening);
  if (at == std::string_view::npos) {
    out.append(line);
    return;
  }
  // Offsets found in `bare` hold in `line` too, because only the end was cut; the "\r" is copied
  // with the rest.
  out.append(line.substr(0, spaces + at)).append("\\").append(line.substr(spaces + at));
}

}  // namespace

std::string escape_block_starts(std::string_view text, FirstLine first) {
  std::string out;
  out.reserve(text.size() + 8);
  FenceTracker fences;
  size_t start = 0;
  // The loop ends after the piece that has no "\n", so empty text and the empty piece after a
  // final "\n" each pass through once.
  for (bool first_line = true;; first_line = false) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // feed stands left of the "||" so that the tracker sees every line, even a first line that is
    // then copied as it is.
    if (fences.feed(line) || (first_line && first == FirstLine::FollowsText))
      out.append(line);
    else
      append_escaped(out, line, first_line);
    if (nl == std::string_view::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

std::string closing_fence(std::string_view text) {
  FenceTracker fences;
  size_t start = 0;
  bool opened_last = false;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string closer_before = fences.closer();
    fences.feed(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    // True only when this very line opened the fence. "a\n```" therefore gives "", while "```\na"
    // and "```\n" give "```".
    opened_last = closer_before.empty() && !fences.closer().empty();
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // A fence opened by the very last line is left as the user ended it.
  return opened_last ? std::string() : fences.closer();
}

std::string single_line(std::string_view text) { return spaced_out(text, "\n\r"); }

std::string link_text(std::string_view text) {
  std::string out = single_line(bracket_free(text));
  // When the text is all backslashes, find_last_not_of gives npos, and adding 1 wraps to 0, so all
  // of them count. An even run already escapes itself in pairs; the last of an odd run would take
  // the "]".
  size_t backslashes = out.size() - (out.find_last_not_of('\\') + 1);
  if (backslashes % 2 == 1) out += '\\';
  return out;
}

std::string heading_text(std::string_view text) {
  std::string out = single_line(text);
  size_t end = out.find_last_not_of(" \t");
  if (end == std::string::npos || out[end] != '#') return out;
  size_t run = out.find_last_not_of('#', end);
  // The run closes a heading only after a blank or as the whole text: "C #" becomes "C \#", while
  // "C#" stays. One backslash before the run's first "#" is enough.
  if (run == std::string::npos || is_blank(out[run])) out.insert(run == std::string::npos ? 0 : run + 1, "\\");
  return out;
}

}  // namespace mor::md
