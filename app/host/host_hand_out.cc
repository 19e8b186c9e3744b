/*
 * Recognises input lines that hand files to the window and acts them out. read_hand_out_line
 * checks a line and fills a HandOut, or gives an error carrying the line's id; hand_out then
 * grants the paths, writes a drop's events and ends with the reply.
 */
#include "app/host/host_hand_out.h"

namespace mor::app {

std::optional<std::expected<HandOut, HostLineError>> read_hand_out_line(std::string_view line) {
  auto parsed = parse_json(line);
  // Broken JSON is not reported here: it counts as no hand-out, and the call reader words the
  // error.
  if (!parsed || !parsed->is_object() || !parsed->contains("hand")) return std::nullopt;
  const Json& j = *parsed;
  HandOut hand{j.value("id", Json(nullptr))};
  auto refuse = [&](std::string text) { return std::unexpected(HostLineError{hand.id, std::move(text)}); };
  const Json& kind = j["hand"];
  if (kind != "dialog" && kind != "drop") return refuse("`hand` is \"dialog\" or \"drop\"");
  hand.drop = kind == "drop";
  if (j.value("window", std::string("main")) != "main") return refuse("only the main window is handed files");
  auto paths = j.find("paths");
  if (paths == j.end() || !paths->is_array()) return refuse("a hand-out carries `paths`, a list of texts");
  for (const Json& p : *paths) {
    if (!p.is_string()) return refuse("a hand-out carries `paths`, a list of texts");
    hand.paths.push_back(p.get<std::string>());
  }
  if (auto position = j.find("position"); position != j.end()) {
    if (!position->is_object() || !(*position)["x"].is_number() || !(*position)["y"].is_number())
      return refuse("`position` is {\"x\": number, \"y\": number}");
    hand.position = DropPoint{(*position)["x"].get<double>(), (*position)["y"].get<double>()};
  }
  return hand;
}

void hand_out(const HandOut& hand, HostOutput& out, ShellServices* shell) {
  // The grant comes first, so the paths are already granted when the page hears of them. Without a
  // shell nothing is granted, yet the events and the reply are still written.
  if (shell) shell->path_grants().grant(hand.paths);
  auto event = [&](std::string_view type, const std::vector<std::string>* paths) {
    out.write_line(R"({"event":")" + std::string(kDragDropEvent) + R"(","window":"main","payload":)" +
                   drag_drop_payload(type, hand.position, paths) + "}");
  };
  if (hand.drop) {
    event("enter", nullptr);
    event("over", nullptr);
    event("drop", &hand.paths);
  }
  OrderedJson answer = hand.drop ? OrderedJson(nullptr) : OrderedJson(hand.paths);
  out.write_line(reply_line(hand.id, CommandReply{true, std::move(answer)}));
}

}  // namespace mor::app
