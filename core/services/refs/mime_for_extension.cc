/*
 * Finds a media type from a name's extension by a linear search through a small constant table.
 * The results are views of string literals, so they stay valid after the name is gone.
 */
#include <array>
#include <utility>

#include "core/services/refs/ref_operations.h"

namespace mor {

std::string_view mime_for_extension(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes = {{
      {"md", "text/markdown"},     {"jpeg", "image/jpeg"},      {"jpg", "image/jpeg"},
      {"png", "image/png"},        {"gif", "image/gif"},        {"webp", "image/webp"},
      {"pdf", "application/pdf"},  {"txt", "text/plain"},       {"csv", "text/csv"},
      {"json", "application/json"}, {"zip", "application/zip"}, {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},        {"webm", "audio/webm"},
  }};
  // The extension of the name's final component, as a path has it.
  if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  // A name such as ".md" has its only dot at 0 and so no extension; ".." has its last dot at 1 and
  // needs its own test. "trailing." passes on with an empty extension, which matches nothing.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Only ASCII letters are lowered, so the result does not depend on the locale.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [extension, mime] : kTypes)
    if (extension == ext) return mime;
  return "application/octet-stream";
}

}  // namespace mor
