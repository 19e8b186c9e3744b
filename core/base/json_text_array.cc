#include "core/base/json_text_array.h"

#include <vector>

#include "core/base/json.h"
#include "core/base/compact_writer.h"

namespace mor {

std::string json_text_array(std::span<const std::string> texts) {
  // Beyond ASCII the serializer's own UTF-8 checks and replacements decide;
  // below it the compact writer escapes exactly as the serializer does.
  for (const std::string& text : texts)
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80)
        return dump_compact(Json(std::vector<std::string>(texts.begin(), texts.end())));
  size_t size = 2;
  for (const std::string& text : texts) size += text.size() + 3;
  std::string out;
  out.reserve(size);
  CompactWriter writer(out);
  writer.begin_array();
  for (const std::string& text : texts) writer.text(text);
  writer.end_array();
  return out;
}

}  // namespace mor
