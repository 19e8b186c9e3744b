// The standard reason phrase of an HTTP status code, for messages that name a
// refusal the same way whatever the server wrote.
#pragma once

#include <string>

namespace mor {

// "404 Not Found"; the code alone when it has no standard phrase.
std::string http_status_text(long code);

}  // namespace mor
