// com.canonical.dbusmenu, version 3, as a host walks it. A layout node is
// (ia{sv}av): the item's id, its properties and its children, each child a
// variant holding another node. Our tree is the root 0 ("children-display"
// "submenu") over the entries 1..n, which have no children. Entry properties:
// "label" (an underscore marks a mnemonic, so ours are doubled), "enabled"
// and "visible"; a separator has "type" "separator". An empty list of
// property names means all of them. The layout never changes: revision 1,
// so LayoutUpdated and ItemsPropertiesUpdated are never sent.
#include "app/platform/tray/dbus_menu.h"

#include <utility>

namespace mor::app::tray_detail {

namespace {

constexpr guint32 kRevision = 1;

// GDBus checks incoming calls against these signatures before on_call runs, so answer() can unpack
// the arguments without testing their types. A signature changed here must be changed in the
// matching g_variant_get and reply formats too.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

// "save_as" becomes "save__as", which a host shows with one underscore.
std::string mnemonic_free(std::string_view label) {
  std::string out;
  for (char c : label) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// `wanted` is null when GetProperty collects everything, and otherwise the caller's list. The "&s"
// format borrows the string from the list, so there is nothing to free.
bool is_wanted(GVariant* wanted, const char* name) {
  if (!wanted || g_variant_n_children(wanted) == 0) return true;
  for (gsize i = 0; i < g_variant_n_children(wanted); ++i) {
    const char* asked = nullptr;
    g_variant_get_child(wanted, i, "&s", &asked);
    if (std::string_view(asked) == name) return true;
  }
  return false;
}

// Takes over the floating `value`. Sinking it first means the final unref frees it when the
// property is not wanted; when it is, the builder holds a reference of its own.
void add(GVariantBuilder* builder, GVariant* wanted, const char* name, GVariant* value) {
  g_variant_ref_sink(value);
  if (is_wanted(wanted, name)) g_variant_builder_add(builder, "{sv}", name, value);
  g_variant_unref(value);
}

// This is a complete reply and uses up the invocation, so callers must return right after it.
void invalid_id(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

}  // namespace

// Holds its own reference to the bus, because the destructor still needs the connection to
// unregister.
DbusMenu::DbusMenu(GDBusConnection* bus, std::vector<TrayMenuEntry> entries,
                   std::function<void(std::string_view)> clicked)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), entries_(std::move(entries)), clicked_(std::move(clicked)) {}

std::expected<std::unique_ptr<DbusMenu>, std::string> DbusMenu::export_on(
    GDBusConnection* bus, std::vector<TrayMenuEntry> entries, std::function<void(std::string_view)> clicked) {
  // The object must exist before registration, since its address is handed to GDBus as the
  // callbacks' user data. Moving the unique_ptr out later does not change that address. On an
  // early return the destructor sees registration_ still 0 and unregisters nothing.
  std::unique_ptr<DbusMenu> menu(new DbusMenu(bus, std::move(entries), std::move(clicked)));
  GError* raw = nullptr;
  menu->node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw));
  if (!menu->node_) return std::unexpected(std::string("the tray menu's interface: ") + ErrorPtr(raw)->message);
  // The setter is null because the four properties are read-only.
  static const GDBusInterfaceVTable vtable = {&DbusMenu::on_call, &DbusMenu::on_get, nullptr, {}};
  menu->registration_ =
      g_dbus_connection_register_object(bus, kMenuPath, menu->node_->interfaces[0], &vtable, menu.get(), nullptr, &raw);
  if (menu->registration_ == 0)
    return std::unexpected(std::string("could not export the tray menu: ") + ErrorPtr(raw)->message);
  return menu;
}

DbusMenu::~DbusMenu() {
  // GDBus holds a bare pointer to this object, so the registration must not outlast it.
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

GVariant* DbusMenu::on_get(GDBusConnection*, const char*, const char*, const char*, const char* property,
                           GError** error, gpointer) {
  std::string_view name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  // An explicit length of 0 allows the null pointer and gives an empty "as".
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// The caller must have checked the id with known(): entries_ is indexed without a test, id 1 being
// entries_[0]. An entry with an empty id is a separator. The result is floating, for the caller to
// sink or to pass to a function that does.
GVariant* DbusMenu::properties(int id, GVariant* wanted) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (id == 0) {
    add(&builder, wanted, "children-display", g_variant_new_string("submenu"));
  } else if (const TrayMenuEntry& entry = entries_[id - 1]; entry.id.empty()) {
    add(&builder, wanted, "type", g_variant_new_string("separator"));
    add(&builder, wanted, "visible", g_variant_new_boolean(TRUE));
  } else {
    add(&builder, wanted, "label", g_variant_new_string(mnemonic_free(entry.label).c_str()));
    add(&builder, wanted, "enabled", g_variant_new_boolean(TRUE));
    add(&builder, wanted, "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&builder);
}

// Depth counts the levels of children wanted: 0 gives the node alone, and a negative depth sets no
// limit. For the root with three entries and depth 1, the entries are built with depth 0. With
// depth -1 they get -2, which has no effect as only the root has children.
GVariant* DbusMenu::layout(int id, int depth, GVariant* wanted) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0 && depth != 0) {
    for (size_t child = 1; child <= entries_.size(); ++child)
      g_variant_builder_add(&children, "v", layout(static_cast<int>(child), depth - 1, wanted));
  }
  // The "@" formats insert finished variants as they are and take over their floating references.
  // The child list is present even when empty, since the node's type requires it.
  return g_variant_new("(i@a{sv}@av)", id, properties(id, wanted), g_variant_builder_end(&children));
}

void DbusMenu::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
                       GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<DbusMenu*>(self)->answer(method, args, invocation);
}

// Each path replies to the invocation exactly once. A second reply would use an invocation already
// given up, and a missing one would leave the host waiting until its call times out.
void DbusMenu::answer(std::string_view method, GVariant* args, GDBusMethodInvocation* invocation) {
  if (method == "GetLayout") {
    gint32 parent = 0, depth = 0;
    GVariant* names = nullptr;
    g_variant_get(args, "(ii@as)", &parent, &depth, &names);
    // "@as" hands out a new reference; the holder releases it on the error return as well.
    VariantPtr wanted(names);
    if (!known(parent)) return invalid_id(invocation, parent);
    GVariant* reply = g_variant_new("(u@(ia{sv}av))", kRevision, layout(parent, depth, wanted.get()));
    return g_dbus_method_invocation_return_value(invocation, reply);
  }
  if (method == "GetGroupProperties") {
    GVariant *ids = nullptr, *names = nullptr;
    g_variant_get(args, "(@ai@as)", &ids, &names);
    VariantPtr asked(ids), wanted(names);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    gsize count = g_variant_n_children(asked.get());
    // An empty id list asks for all items, the root included: with three entries the loop runs
    // four times, for ids 0 to 3. Otherwise i is only a position, and the id is read from the
    // list.
    for (gsize i = 0; i < (count == 0 ? entries_.size() + 1 : count); ++i) {
      gint32 id = static_cast<gint32>(i);
      if (count != 0) g_variant_get_child(asked.get(), i, "i", &id);
      // Unknown ids are left out of the reply without failing the whole call.
      if (known(id)) g_variant_builder_add(&found, "(i@a{sv})", id, properties(id, wanted.get()));
    }
    return g_dbus_method_invocation_return_value(invocation,
                                                 g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&found)));
  }
  if (method == "GetProperty") {
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(args, "(i&s)", &id, &name);
    if (!known(id)) return invalid_id(invocation, id);
    // The new dictionary is floating and is sunk so that the holder owns it. Null asks for the
    // full set, from which the one name is then picked.
    VariantPtr all(g_variant_ref_sink(properties(id, nullptr)));
    VariantPtr value(g_variant_lookup_value(all.get(), name, nullptr));
    // Also reached for a property that other items have, such as "enabled" on a separator.
    if (!value)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "menu item %d has no property %s", id, name);
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
  }
  if (method == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(args, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!known(id)) return invalid_id(invocation, id);
    // The event name points into args, which the reply below may free along with the invocation,
    // so it is copied first.
    std::string what = event;
    // Replying before the click keeps the host from waiting for whatever the callback does. A null
    // value stands for an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return click(id, what);
  }
  if (method == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(args, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // Clicks are collected with their own copies of the event names, because they run only after
    // the reply, when args may be gone.
    std::vector<std::pair<int, std::string>> accepted;
    gint32 id = 0;
    const char* event = nullptr;
    size_t total = 0;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      ++total;
      if (known(id))
        accepted.emplace_back(id, event);
      else
        g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    // The call fails only when events were given and none had a known id. With three entries,
    // events for 1 and 99 succeed: the reply lists 99 and item 1 is clicked. An empty group gets
    // an empty list.
    if (total > 0 && accepted.empty()) {
      // The builder was never ended, so its memory has to be released by hand.
      g_variant_builder_clear(&errors);
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no such menu items");
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    for (const auto& [which, what] : accepted) click(which, what);
    return;
  }
  if (method == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(args, "(i)", &id);
    if (!known(id)) return invalid_id(invocation, id);
    // FALSE tells the host that it need not fetch the layout again before showing the menu.
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  }
  if (method == "AboutToShowGroup") {
    GVariantIter* ids = nullptr;
    g_variant_get(args, "(ai)", &ids);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id))
      if (!known(id)) g_variant_builder_add(&errors, "i", id);
    g_variant_iter_free(ids);
    // No item ever needs an update, so the first list is empty; the second holds the unknown ids.
    GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    return g_dbus_method_invocation_return_value(invocation,
                                                 g_variant_new("(@ai@ai)", none, g_variant_builder_end(&errors)));
  }
  // The length is passed along because a string_view need not end in a null byte.
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %.*s",
                                        static_cast<int>(method.size()), method.data());
}

// The id must already be known. Events other than "clicked" have been answered by now and are
// dropped here, as are clicks on the root, which has no entry behind it.
void DbusMenu::click(int id, std::string_view event) {
  if (event != "clicked" || id == 0 || !clicked_) return;
  std::string entry = entries_[id - 1].id;
  // A separator's id is empty, so a click on one does not reach the callback. The callback sees a
  // view of the local copy and must copy the text to keep it.
  if (!entry.empty()) clicked_(entry);
}

}  // namespace mor::app::tray_detail
