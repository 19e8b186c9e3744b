// Who makes a write. Every write transaction carries one actor, stamped on
// change-log rows, revisions and the origin columns of the rows it creates.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

enum class ActorKind : int { User = 0, Assistant = 1, Agent = 2, Import = 3, Integration = 4 };

struct Actor {
  std::string identity;  // empty for the user; 1..200 characters on one line otherwise
  ActorKind kind = ActorKind::User;

  bool operator==(const Actor&) const = default;
  bool is_user() const { return kind == ActorKind::User; }
};

std::string_view actor_kind_word(ActorKind kind);
// Any word but the five reads as Integration, so nothing else is ever taken for the user.
ActorKind actor_kind_from_word(std::string_view word);

inline Actor user_actor() { return Actor{}; }

// Builds and checks the actor of any kind but the user.
Result<Actor> make_actor(ActorKind kind, std::string_view identity);

// Refuses a user-only operation to any other actor with "only you can {phrase}".
Status require_user(const Actor& actor, std::string_view phrase);

}  // namespace mor
