// org.kde.StatusNotifierItem as hosts read it: the properties below (all
// read-only, fetched with Properties.Get/GetAll after a New* signal), the
// four click methods and the change signals. Pixmaps are a(iiay): width,
// height, ARGB32 bytes in network order. ToolTip is (icon name, pixmaps,
// title, description); we fill only the title.
#include "app/platform/tray/status_notifier_item.h"

#include <utility>

#include "app/platform/tray/dbus_menu.h"

namespace mor::app::tray_detail {

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";

// The names and types here are a contract with property(): each property listed needs a branch
// there that returns a value of the declared type. GDBus also uses it to check the arguments of
// incoming calls before on_call runs.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Returns a floating a(iiay) for the caller to hand on. The builder is given the full type, so an
// empty list still makes a valid, empty array, which the overlay, attention and tooltip pixmaps
// rely on.
GVariant* pixmap_array(const std::vector<TrayPixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const TrayPixmap& p : pixmaps) {
    // Copies the pixel bytes into the variant. They are already in network order, so nothing is
    // swapped; "@ay" below then takes over the floating array.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

// Copies what it needs from setup and takes its own reference to the bus, so neither has to
// outlive the constructor call.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, const TraySetup& setup, std::function<void()> activate)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      id_(setup.id),
      title_(setup.title),
      tooltip_(setup.tooltip),
      icon_name_(setup.icon_name),
      pixmaps_(setup.pixmaps),
      activate_(std::move(activate)) {}

std::expected<std::unique_ptr<StatusNotifierItem>, std::string> StatusNotifierItem::export_on(
    GDBusConnection* bus, const TraySetup& setup, std::function<void()> activate) {
  // The object goes on the heap before it is registered, because its address becomes the
  // callbacks' user data and must not change. The constructor is private, so make_unique cannot be
  // used.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(bus, setup, std::move(activate)));
  GError* raw = nullptr;
  item->node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw));
  // The temporary ErrorPtr frees the error at the end of the statement, after its message has been
  // copied into the string.
  if (!item->node_) return std::unexpected(std::string("the tray item's interface: ") + ErrorPtr(raw)->message);
  // The third slot, for setting properties, is null because the interface declares them all
  // read-only.
  static const GDBusInterfaceVTable vtable = {&StatusNotifierItem::on_call, &StatusNotifierItem::on_get, nullptr, {}};
  // interfaces[0] is the one interface in the XML. An id of 0 means failure; the early return then
  // destroys item, whose destructor skips the unregistering.
  item->registration_ =
      g_dbus_connection_register_object(bus, kItemPath, item->node_->interfaces[0], &vtable, item.get(), nullptr, &raw);
  if (item->registration_ == 0)
    return std::unexpected(std::string("could not export the tray item: ") + ErrorPtr(raw)->message);
  return item;
}

// Runs before the members are released, so bus_ is still held while the object is taken off it.
StatusNotifierItem::~StatusNotifierItem() {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void StatusNotifierItem::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                                 GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // A null value sends an empty reply, which suits all four methods as none declares an output.
  // Replying first means the host does not wait for the handler to finish.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The host draws the menu from /MenuBar; a middle click, ContextMenu and Scroll mean nothing to us.
  if (std::string_view(method) == "Activate" && item->activate_) item->activate_();
}

GVariant* StatusNotifierItem::on_get(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                     GError** error, gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property(property);
  // GDBus needs the error set whenever a getter returns null; it is passed to the caller in place
  // of a value.
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return value;
}

// Builds a fresh floating value on each read, so a host that reads after a change signal gets the
// current title or tooltip. Null means the name is unknown.
GVariant* StatusNotifierItem::property(std::string_view name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") return g_variant_new_string(title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string(icon_name_.c_str());
  if (name == "IconPixmap") return pixmap_array(pixmaps_);
  // Only the third field, the title, carries text; the icon name, pixmaps and description stay
  // empty.
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmap_array({}), tooltip_.c_str(), "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // Unused properties still answer with an empty value of their type, since null would turn the
  // read into an error.
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return pixmap_array({});
  if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName")
    return g_variant_new_string("");
  return nullptr;
}

// The null destination broadcasts the signal to whoever listens. args may be null for signals
// without parameters, and a failure to send is ignored.
void StatusNotifierItem::emit(const char* signal, GVariant* args) {
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kInterface, signal, args, nullptr);
}

void StatusNotifierItem::set_tooltip(std::string tooltip) {
  // Stored before the signal goes out: NewToolTip carries no text, so hosts come back to read the
  // property.
  tooltip_ = std::move(tooltip);
  emit("NewToolTip", nullptr);
}

void StatusNotifierItem::set_title(std::string title) {
  title_ = std::move(title);
  emit("NewTitle", nullptr);
}

}  // namespace mor::app::tray_detail
