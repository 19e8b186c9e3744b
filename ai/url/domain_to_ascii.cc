/*
 * Turns the host text of a URL into the ASCII name used from then on. percent_decode works on raw
 * bytes and knows nothing of UTF-8; domain_to_ascii takes its result and runs it through one ICU
 * object shared by the whole process. Callers decode first, since ICU does not read "%" escapes.
 */
#include "ai/url/domain_to_ascii.h"

#include <unicode/uidna.h>

namespace mor::ai {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The errors that the URL Standard's settings leave out: hyphen placement
// (CheckHyphens off) and lengths (VerifyDnsLength off).
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Opened once; ICU's UTS #46 object is immutable and may be used by many threads at once.
const UIDNA* uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    // A failed opening is kept as null for the life of the process, so domain_to_ascii then gives
    // none for each host and ICU is not tried again.
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return idna;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands, so "%zz" stays "%zz". Decoded
    // bytes are not read again: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> domain_to_ascii(std::string_view utf8_domain) {
  const UIDNA* idna = uts46();
  if (!idna) return std::nullopt;
  // The first size is a guess. On overflow ICU returns the length it needs, and the second attempt
  // uses exactly that; a result without room for its ending NUL is a warning, not a failure.
  std::string out(utf8_domain.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, utf8_domain.data(), static_cast<int32_t>(utf8_domain.size()),
                                            out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || length == 0) return std::nullopt;
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace mor::ai
