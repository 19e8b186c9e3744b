// Brotli at its strongest setting, for the files the build stores.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mor::app {

std::expected<std::string, std::string> brotli_compress(std::string_view bytes);

}  // namespace mor::app
