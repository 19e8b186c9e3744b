/*
 * Grants a request when its kind, window label, page address and devices pass in turn; otherwise
 * refuses.
 */
#include "app/shell/media_permission.h"

#include "app/shell/navigation_rules.h"

namespace mor::app {

bool permission_granted(const PermissionAsk& ask) {
  if (ask.kind != PermissionKind::UserMedia) return false;
  if (ask.window_label != "capture" || !is_app_page(ask.page_uri)) return false;
  return ask.audio && !ask.video && !ask.display;
}

}  // namespace mor::app
