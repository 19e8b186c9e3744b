/*
 * Turns actor kinds into words and back, builds checked actors, and holds back operations kept for
 * the user. One word table serves both directions, so its order has to match the values of
 * ActorKind.
 */
#include "core/base/actor.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/base/words.h"

namespace mor {

namespace {
constexpr size_t kMaxIdentityChars = 200;
constexpr std::string_view kKindWords[] = {"user", "assistant", "agent", "import", "integration"};
}  // namespace

std::string_view actor_kind_word(ActorKind kind) { return enum_word(kKindWords, kind); }

ActorKind actor_kind_from_word(std::string_view word) {
  return enum_from_word<ActorKind>(kKindWords, word).value_or(ActorKind::Integration);
}

Result<Actor> make_actor(ActorKind kind, std::string_view identity) {
  // The checks below see the trimmed text, so a line break at the end is dropped while one in the
  // middle is refused.
  std::string_view trimmed = trim_white_space(identity);
  if (trimmed.empty()) return fail(CoreError::invalid(fmt::format("an {} must say who it is", actor_kind_word(kind))));
  // The limit counts decoded characters, not bytes: 200 two-byte letters take 400 bytes and still
  // pass.
  auto chars = utf8_decode(trimmed);
  bool has_control = false;
  for (char32_t c : chars) has_control |= is_control(c);
  if (chars.size() > kMaxIdentityChars || has_control)
    return fail(CoreError::invalid(
        fmt::format("an actor identity is at most {} characters, on one line", kMaxIdentityChars)));
  return Actor{std::string(trimmed), kind};
}

Status require_user(const Actor& actor, std::string_view phrase) {
  if (actor.is_user()) return {};
  return fail(CoreError::invalid(fmt::format("only you can {}", phrase)));
}

}  // namespace mor
