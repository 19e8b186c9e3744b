/*
 * Runs small hand-made plans through collect_chunk_coverage and checks the cleaned texts, the kept
 * tags and the dropped count together. One shared scope of four items in two units feeds the
 * tests, so the expected tags can be worked out from the item indexes. The last test calls
 * member_tags directly, because the numbering it gives is what turns a map or reduce reply back
 * into source tags.
 */
#include "core/services/proposals/chunk_coverage.h"

#include <gtest/gtest.h>

#include "core/services/proposals/member_tags.h"

namespace mor {
namespace {

using Tags = std::vector<std::string>;

ScopeItem thought_item(std::string tag, std::string id) {
  ScopeItem item;
  item.tag = std::move(tag);
  item.source_type = "entry";
  item.id = std::move(id);
  item.rev = 1;
  item.contexts = {"ctx"};
  item.kind = "thought";
  return item;
}

// The numbers are indexes into the scope's items, not tag numbers: with c1 at index 0, unit_of({1,
// 2}) holds t5 and t9. The heading line carries no item, so it adds no tag.
Unit unit_of(const std::vector<uint64_t>& items) {
  Unit unit;
  unit.lines.emplace_back(HeadingLine{"2025-03-04"});
  for (uint64_t item : items) unit.lines.emplace_back(ItemLine{item, 0, false, false});
  return unit;
}

// Items t5, t9, t12 (with c1 for the context's own fields) in two map units:
// [t5, t9] and [t12].
Scope hierarchical_scope() {
  Scope scope;
  scope.context_id = "ctx";
  scope.hierarchical = true;
  scope.items = {thought_item("c1", "ctx"), thought_item("t5", "e5"), thought_item("t9", "e9"),
                 thought_item("t12", "e12")};
  // The helper makes every item an entry, and the first one has to stand for the context itself.
  scope.items[0].source_type = "context";
  scope.units = {unit_of({1, 2}), unit_of({3})};
  scope.maps = {{0}, {1}};
  return scope;
}

SynthesisChunk request(std::string id, ChunkStage stage, std::string members, std::string output,
                       ChunkStatus status = ChunkStatus::Complete) {
  SynthesisChunk chunk;
  chunk.id = std::move(id);
  chunk.stage = stage;
  chunk.members = std::move(members);
  chunk.output = std::move(output);
  chunk.status = status;
  return chunk;
}

// The four dropped tags are t3 in m1, t4 in r1, and t9 and c2 in w1. The failed m3 leaves no text,
// no tags and no count. In w1, t9 goes although m1 cited it, because r1 did not carry it on: a
// write request is given what its direct parts cite, not what lies further down.
TEST(ChunkCoverage, RepliesAreReadBackInSourceTagsAndKeepOnlyWhatTheyWereGiven) {
  const Scope scope = hierarchical_scope();
  const std::vector<SynthesisChunk> requests = {
      // Local t1, t2 stand for t5, t9; t3 was never in this part's material.
      request("m1", ChunkStage::Map, R"({"units":[0],"chunks":[]})", "A [t1]. B [t2, t3]."),
      request("m2", ChunkStage::Map, R"({"units":[1],"chunks":[]})", "C [t1]."),
      request("m3", ChunkStage::Map, R"({"units":[1],"chunks":[]})", "Failed [t1].", ChunkStatus::Failed),
      // Merging m1 and m2: local t1, t2, t3 stand for t5, t9, t12; t4 is nothing.
      request("r1", ChunkStage::Reduce, R"({"units":[],"chunks":["m1","m2"]})", "All [t3; t1] and [t4]."),
      // The write request is given what r1 cites, and c1; t9 and c2 it never had.
      request("w1", ChunkStage::Write, R"({"units":[],"chunks":["r1"]})", "Final [t5, C1, t9]. Gone [c2]."),
  };
  ChunkCoverage coverage = collect_chunk_coverage(scope, requests);
  EXPECT_EQ(coverage.texts, (std::map<std::string, std::string>{{"m1", "A [t5]. B [t9]."},
                                                                {"m2", "C [t12]."},
                                                                {"r1", "All [t12, t5] and."},
                                                                {"w1", "Final [t5, c1]. Gone."}}));
  EXPECT_EQ(coverage.cited, (std::map<std::string, Tags>{
                                {"m1", {"t5", "t9"}}, {"m2", {"t12"}}, {"r1", {"t12", "t5"}}, {"w1", {"t5", "c1"}}}));
  EXPECT_EQ(coverage.dropped, 4);
}

// Each case is a plan of one request, so nothing can come from earlier replies. In the second case
// unit 0 is valid, but the number among the chunks makes the whole members text unreadable, so t1
// goes too. In the first-version case t9 and t5 belong to unit 0 and stay, while t12 belongs to
// unit 1 and goes. In the flat write case t1 is read as a source tag that no unit has, and
// [t5](link) is a Markdown link, so it is neither cited nor counted.
TEST(ChunkCoverage, WhatARequestCannotHaveBeenGivenIsRemovedAndCounted) {
  struct Case {
    const char* what;
    int64_t version;
    SynthesisChunk request;
    std::string text;
    Tags cited;
    int64_t dropped;
  };
  const Case cases[] = {
      {"unreadable members give a map nothing", 2, request("m", ChunkStage::Map, "{units", "x [t1] [t5]."), "x.", {}, 2},
      {"members of the wrong type count as none", 2,
       request("m", ChunkStage::Map, R"({"units":[0],"chunks":[7]})", "x [t1]."), "x.", {}, 1},
      {"units and items beyond the scope add nothing", 2,
       request("m", ChunkStage::Map, R"({"units":[9],"chunks":[]})", "x [t1]."), "x.", {}, 1},
      {"a first-version map cites source tags", 1,
       request("m", ChunkStage::Map, R"({"units":[0],"chunks":[]})", "x [t9, t12; t5]."), "x [t9, t5].", {"t9", "t5"},
       1},
      {"a write request may always cite c1", 2, request("w", ChunkStage::Write, "", "x [c1] [t5]."), "x [c1].", {"c1"},
       1},
      {"a flat write request cites its units", 2,
       request("w", ChunkStage::Write, R"({"units":[0,1],"chunks":[]})", "x [t12, t1] (see) [t5](link)."),
       "x [t12] (see) [t5](link).", {"t12"}, 1},
      {"a reduce request of unknown parts is given nothing", 2,
       request("r", ChunkStage::Reduce, R"({"units":[],"chunks":["nowhere"]})", "x [t1]."), "x.", {}, 1},
  };
  for (const Case& c : cases) {
    Scope scope = hierarchical_scope();
    scope.v = c.version;
    ChunkCoverage coverage = collect_chunk_coverage(scope, {c.request});
    // Indexing adds an empty entry for an id that is not there, so this check alone cannot tell a
    // missing text from an empty one.
    EXPECT_EQ(coverage.texts[c.request.id], c.text) << c.what;
    EXPECT_EQ(coverage.cited[c.request.id], c.cited) << c.what;
    EXPECT_EQ(coverage.dropped, c.dropped) << c.what;
  }
}

// Local numbers follow the order in which the material is met, with one count for each letter.
TEST(MemberTags, LocalTagsOfARequestsMaterial) {
  const Scope scope = hierarchical_scope();
  Scope first_version = scope;
  first_version.v = 1;
  Scope with_notebook = scope;
  with_notebook.units[0].lines.insert(with_notebook.units[0].lines.begin(), NotebookLine{"nb", true, false});
  // Index 99 is beyond the four items and must not use up a number.
  with_notebook.units[0].lines.emplace_back(ItemLine{99, 0, false, false});
  // This is t5 a second time, with other flags; it keeps its first number, so t9 is still t2.
  with_notebook.units[0].lines.emplace_back(ItemLine{1, 1, false, true});
  const std::map<std::string, std::string> parts = {{"p1", "[t12] then [n3, t5]"}, {"p2", "[t5] [r2]"}};

  // Unit 1 is listed first, so its t12 becomes t1 before t5 and t9 of unit 0 are numbered.
  EXPECT_EQ(member_tags(scope, ChunkStage::Map, {{1, 0}, {}}, parts),
            (TagMap{{"t12", "t1"}, {"t5", "t2"}, {"t9", "t3"}}));
  EXPECT_EQ(member_tags(with_notebook, ChunkStage::Map, {{0}, {}}, parts), (TagMap{{"t5", "t1"}, {"t9", "t2"}}));
  // The parts are read in the order of the members, not of the map: p2 gives t5 and r2, the
  // unknown part gives nothing, and p1 adds t12 and n3, its t5 being numbered already.
  EXPECT_EQ(member_tags(scope, ChunkStage::Reduce, {{}, {"p2", "nowhere", "p1"}}, parts),
            (TagMap{{"t5", "t1"}, {"r2", "r1"}, {"t12", "t2"}, {"n3", "n1"}}));
  EXPECT_TRUE(member_tags(first_version, ChunkStage::Map, {{0}, {}}, parts).empty());
  EXPECT_TRUE(member_tags(scope, ChunkStage::Write, {{0}, {"p1"}}, parts).empty());
}

}  // namespace
}  // namespace mor
