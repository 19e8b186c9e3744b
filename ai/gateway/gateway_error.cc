/*
 * Turns whichever alternative a GatewayError holds into the code and text that a page receives.
 * std::visit picks the overload by the alternative's type, so one added to the variant without an
 * overload that accepts it does not compile.
 */
#include "ai/gateway/gateway_error.h"

#include "ai/destinations/provider_info.h"

namespace mor::ai {

namespace {

struct ToCommandError {
  CommandError operator()(const CoreError& e) const { return core_error_to_command_error(e); }
  CommandError operator()(const KeyError& e) const { return key_error_to_command_error(e); }
  CommandError operator()(const AiError& e) const { return {std::string(kind_word(e.kind)), e.message}; }
  CommandError operator()(const ProviderUnsupported& e) const { return provider_unsupported_error(e.provider_id); }
  CommandError operator()(const GatewayClosing&) const {
    return {std::string(kClosingCode), std::string(kClosingText)};
  }
};

}  // namespace

CommandError gateway_error_to_command_error(const GatewayError& error) { return std::visit(ToCommandError{}, error); }

}  // namespace mor::ai
