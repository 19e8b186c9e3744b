// Moraine's tray on a private bus, driven the way a tray host drives it.
#include "app/platform/tray/moraine_tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/platform/tray/tray_test_bus.h"

namespace mor::app {
namespace {

using tray_detail::VariantPtr;
using tray_testing::run_until;

// Spelled out here, so a change to the exported path or interface names makes these tests fail.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

// One menu entry as a host sees it; a property absent from the reply leaves its string empty.
struct Shown {
  std::string label;
  std::string type;
  int id = 0;
};

// Records what the tray's callbacks do in vectors, so a test drives the tray over the bus and then
// compares the logs.
class MoraineTrayTest : public tray_testing::TrayBusTest {
 protected:
  // Returns void because the ASSERT macros leave a function with a plain return. An empty icon
  // makes build_tray fall back to the drawn pixmaps.
  void start(bool tutorial, std::vector<TrayPixmap> icon = {}) {
    TrayActions actions{
        [this](std::string_view mode) { done_.push_back("capture bar " + std::string(mode)); },
        [this] { done_.push_back("main window"); },
        [this] { done_.push_back("quit"); },
    };
    auto tray = build_tray({"app.moraine.desktop", "Moraine", tutorial, std::move(icon)}, std::move(actions),
                           [this](std::string_view line) { warnings_.emplace_back(line); },
                           [this](TrayHost host) { hosts_.push_back(host); });
    ASSERT_TRUE(tray.has_value()) << tray.error();
    tray_ = std::move(*tray);
    // Waits for both: the bus name is set first, and the warning follows once the watch finds that
    // no watcher owns its name.
    ASSERT_TRUE(run_until([&] { return !tray_->bus_name().empty() && !warnings_.empty(); }));
    name_ = tray_->bus_name();
  }

  std::string text(const char* path, const char* interface, const char* property_name) {
    VariantPtr value = property(name_, path, interface, property_name);
    // The string belongs to the variant; it is copied into the result before value is released.
    return value ? g_variant_get_string(value.get(), nullptr) : "<none>";
  }

  // Reads the top-level entries in menu order; a failed call gives an empty list, which the size
  // check in the test catches.
  std::vector<Shown> layout() {
    const char* all_properties[] = {nullptr};
    // Parent 0 is the root, depth -1 asks for the whole tree, and the empty name list asks for all
    // properties.
    VariantPtr reply = call(name_, "/MenuBar", kMenu, "GetLayout", g_variant_new("(ii^as)", 0, -1, all_properties));
    std::vector<Shown> shown;
    if (!reply) return shown;
    // The reply is (revision, node), and a node is (id, properties, children), hence child 1 here
    // and child 2 below.
    VariantPtr root(g_variant_get_child_value(reply.get(), 1));
    VariantPtr children(g_variant_get_child_value(root.get(), 2));
    for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
      VariantPtr boxed(g_variant_get_child_value(children.get(), i));
      // Each child is wrapped in a variant of its own, which has to be opened before its fields
      // can be read.
      VariantPtr node(g_variant_get_variant(boxed.get()));
      Shown entry;
      VariantPtr props(g_variant_get_child_value(node.get(), 1));
      g_variant_get_child(node.get(), 0, "i", &entry.id);
      const char* s = nullptr;
      // "&s" lends a pointer into props, so the text is copied into entry while props is alive.
      if (g_variant_lookup(props.get(), "label", "&s", &s)) entry.label = s;
      if (g_variant_lookup(props.get(), "type", "&s", &s)) entry.type = s;
      shown.push_back(entry);
    }
    return shown;
  }

  // Sends one "clicked" event and tells whether it was answered without an error. The floating
  // int32 is the event's unused data and is taken over by g_variant_new.
  bool click(int id, std::string* error = nullptr) {
    return call(name_, "/MenuBar", kMenu, "Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u),
                error) != nullptr;
  }

  void TearDown() override {
    // The tray is destroyed before the base class tears down, and while the logs its handlers
    // write to still exist.
    tray_.reset();
    tray_testing::TrayBusTest::TearDown();
  }

  std::unique_ptr<Tray> tray_;
  std::string name_;
  // The actions run, in order; tests clear it between steps.
  std::vector<std::string> done_;
  std::vector<std::string> warnings_;
  std::vector<TrayHost> hosts_;
};

TEST_F(MoraineTrayTest, LeftClickAndEachMenuEntryRunTheirActions) {
  start(false);
  // One line only: State::report drops a repeat of the same host, so warn ran once.
  EXPECT_EQ(warnings_, std::vector<std::string>{"[moraine] no tray is available; Moraine keeps running"});
  EXPECT_EQ(hosts_, std::vector<TrayHost>{TrayHost::none});
  EXPECT_EQ(name_, "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1");

  ASSERT_TRUE(call(name_, kItemPath, kItem, "Activate", g_variant_new("(ii)", 10, 20)));
  EXPECT_EQ(done_, std::vector<std::string>{"main window"});
  // Both calls must be answered, yet neither may add to done_, which keeps its single entry from
  // Activate.
  ASSERT_TRUE(call(name_, kItemPath, kItem, "SecondaryActivate", g_variant_new("(ii)", 10, 20)));
  ASSERT_TRUE(call(name_, kItemPath, kItem, "Scroll", g_variant_new("(is)", 1, "vertical")));
  EXPECT_EQ(done_.size(), 1u);

  std::vector<Shown> shown = layout();
  ASSERT_EQ(shown.size(), 5u);
  std::vector<std::string> labels;
  for (const Shown& s : shown) labels.push_back(s.type == "separator" ? "---" : s.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Capture", "Switch context\u2026", "Open Moraine", "---", "Quit"}));

  done_.clear();
  // The separator is clicked too. Its click is answered but runs nothing, so five clicks leave
  // four actions.
  for (const Shown& s : shown) ASSERT_TRUE(click(s.id)) << s.label;
  EXPECT_EQ(done_, (std::vector<std::string>{"capture bar capture", "capture bar switch", "main window", "quit"}));

  std::string error;
  // An id outside the menu must come back as a D-Bus error that names it.
  EXPECT_FALSE(click(99, &error));
  EXPECT_NE(error.find("no menu item 99"), std::string::npos) << error;

  // Hosts may batch events; the unknown id comes back, the known one still runs.
  done_.clear();
  GVariantBuilder events;
  g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
  // Entry 4 is Quit, the fifth and last of the list.
  g_variant_builder_add(&events, "(isvu)", shown[4].id, "clicked", g_variant_new_int32(0), 0u);
  g_variant_builder_add(&events, "(isvu)", 99, "clicked", g_variant_new_int32(0), 0u);
  // Passing the builder's address lets g_variant_new end it and take its contents, so it needs no
  // clearing.
  VariantPtr failed = call(name_, "/MenuBar", kMenu, "EventGroup", g_variant_new("(a(isvu))", &events));
  ASSERT_TRUE(failed);
  // The reply's first field is the array of ids that were not found.
  VariantPtr ids(g_variant_get_child_value(failed.get(), 0));
  ASSERT_EQ(g_variant_n_children(ids.get()), 1u);
  gint32 unknown = 0;
  g_variant_get_child(ids.get(), 0, "i", &unknown);
  EXPECT_EQ(unknown, 99);
  EXPECT_EQ(done_, std::vector<std::string>{"quit"});
}

// Starts as the tutorial, which changes the tooltip while Title stays the plain product name.
TEST_F(MoraineTrayTest, ItemAndMenuPropertiesAreWhatHostsRead) {
  start(true);
  EXPECT_EQ(text(kItemPath, kItem, "Category"), "ApplicationStatus");
  EXPECT_EQ(text(kItemPath, kItem, "Id"), "app.moraine.desktop");
  EXPECT_EQ(text(kItemPath, kItem, "Title"), "Moraine");
  EXPECT_EQ(text(kItemPath, kItem, "Status"), "Active");
  EXPECT_EQ(text(kItemPath, kItem, "IconName"), "moraine");
  EXPECT_EQ(text(kItemPath, kItem, "Menu"), "/MenuBar");

  // False tells hosts that a left click is to be sent as Activate and not to open the menu.
  VariantPtr is_menu = property(name_, kItemPath, kItem, "ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu.get()));

  VariantPtr tooltip = property(name_, kItemPath, kItem, "ToolTip");
  ASSERT_TRUE(tooltip);
  const char* title = nullptr;
  // ToolTip is (icon name, pixmaps, title, description), so index 2 is the title. The borrowed
  // pointer holds as long as tooltip does.
  g_variant_get_child(tooltip.get(), 2, "&s", &title);
  EXPECT_STREQ(title, "Moraine \u2014 Tutorial");

  VariantPtr pixmaps = property(name_, kItemPath, kItem, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  // No icon was given, so these are the drawn sizes 16, 22, 32 and 48, smallest first.
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 4u);
  VariantPtr first(g_variant_get_child_value(pixmaps.get(), 0));
  gint32 width = 0, height = 0;
  VariantPtr bytes;
  {
    GVariant* raw = nullptr;
    // "@ay" hands out a new reference, which bytes takes over just below.
    g_variant_get(first.get(), "(ii@ay)", &width, &height, &raw);
    bytes.reset(raw);
  }
  EXPECT_EQ(width, 16);
  // Four bytes a pixel: 16 * 16 * 4 = 1024.
  EXPECT_EQ(g_variant_n_children(bytes.get()), static_cast<gsize>(16 * 16 * 4));

  VariantPtr version = property(name_, "/MenuBar", kMenu, "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(g_variant_get_uint32(version.get()), 3u);
  EXPECT_EQ(text("/MenuBar", kMenu, "TextDirection"), "ltr");
  EXPECT_EQ(text("/MenuBar", kMenu, "Status"), "normal");
}

TEST_F(MoraineTrayTest, TheApplicationIconIsTheOnlyPixmapWhenGiven) {
  // Two pixels in A, R, G, B order: an opaque one (255, 15, 143, 130) and a fully transparent one.
  TrayPixmap icon{2, 1, {255, 15, 143, 130, 0, 0, 0, 0}};
  start(false, {icon});
  VariantPtr pixmaps = property(name_, kItemPath, kItem, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  VariantPtr only(g_variant_get_child_value(pixmaps.get(), 0));
  gint32 width = 0, height = 0;
  GVariant* raw = nullptr;
  g_variant_get(only.get(), "(ii@ay)", &width, &height, &raw);
  VariantPtr bytes(raw);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  gsize size = 0;
  auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes.get(), &size, 1));
  // Compares the whole array, so both a changed byte order and a changed length would show.
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), icon.argb);
}

// Calls on_tray_menu directly and needs no bus.
TEST(MoraineTrayMenu, OnlyExactIdsRunAnAction) {
  std::vector<std::string> done;
  TrayActions actions{
      [&](std::string_view mode) { done.push_back(std::string(mode)); },
      [&] { done.push_back("main window"); },
      [&] { done.push_back("quit"); },
  };
  // Near misses: a trailing space, a missing last letter, other case, the separator's empty id,
  // and an id no entry has.
  for (const char* id : {"tray-open ", "tray-ope", "TRAY-QUIT", "", "tray-separator"}) on_tray_menu(actions, id);
  EXPECT_TRUE(done.empty());
  on_tray_menu(actions, "tray-quit");
  on_tray_menu(actions, "tray-switch");
  // The bar's mode is logged as received, so this also proves that the switch entry passes
  // "switch".
  EXPECT_EQ(done, (std::vector<std::string>{"quit", "switch"}));
  EXPECT_EQ(moraine_tray_tooltip(false), "Moraine");
}

}  // namespace
}  // namespace mor::app
