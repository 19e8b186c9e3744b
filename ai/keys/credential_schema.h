// How a credential entry looks in the Secret Service: an item with the
// attributes service and account, matched by those two alone (whichever
// program wrote it), and marked with this schema's name when we write it.
#pragma once

#include <libsecret/secret.h>

namespace mor::ai {

inline constexpr char kCredentialSchemaName[] = "app.moraine.desktop.Credential";

const SecretSchema* credential_schema();

}  // namespace mor::ai
