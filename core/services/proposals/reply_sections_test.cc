/*
 * Feeds small replies to split_reply and compares the title and the whole list of sections with
 * what is expected. ReplySection's own equality covers title, tag and text, so an extra, missing
 * or reordered section fails as well. The cases share one table, and a failure prints the case's
 * description.
 */
#include "core/services/proposals/reply_sections.h"

#include <gtest/gtest.h>

namespace mor {
namespace {

using Sections = std::vector<ReplySection>;

// The tag is left unset, so a heading wrongly read as tagged fails the comparison.
ReplySection plain(std::string title, std::string text) { return {std::move(title), std::nullopt, std::move(text)}; }
ReplySection tagged(std::string title, std::string tag, std::string text) {
  return {std::move(title), std::move(tag), std::move(text)};
}

TEST(ReplySections, SplitAtLevelTwoHeadingsOutsideFences) {
  struct Case {
    const char* what;
    std::string reply;
    // Passed on as updates_notebook, which decides whether a preamble may be dropped.
    bool update;
    std::string title;
    Sections sections;
  };
  // In the note tag case, "{n4}" alone leaves no title and becomes "Section 1", while the empty
  // last heading is the fifth and becomes "Section 5". "Risks {n12}  ##" loses its closing signs
  // first, which brings the tag to the end. In the carriage return case the final "y" keeps its
  // own, as no line feed follows it.
  const Case cases[] = {
      {"a backtick fence", "## A\n```\n## not a heading\n```\n## B\nb", false, "",
       {plain("A", "```\n## not a heading\n```"), plain("B", "b")}},
      {"a tilde fence, indented", "## A\n  ~~~md\n## inside\n  ~~~\n## B", false, "",
       {plain("A", "  ~~~md\n## inside\n  ~~~"), plain("B", "")}},
      {"backticks are not closed by tildes", "## A\n```\n~~~\n## still code\n```\n## B\nb", false, "",
       {plain("A", "```\n~~~\n## still code\n```"), plain("B", "b")}},
      {"a fence left open keeps the rest", "## A\n```\n## code", false, "", {plain("A", "```\n## code")}},
      {"level-1 and level-3 headings", "# Title [t1]\n# Second\npre\n## A\n# Later\n### Sub\ntext", false, "Title [t1]",
       {plain("Overview", "# Second\npre"), plain("A", "# Later\n### Sub\ntext")}},
      {"no title after a section", "## A\n# Late title", false, "", {plain("A", "# Late title")}},
      {"headings need their space", "##A\n#B\n##\tC\n##", false, "", {plain("Overview", "##A\n#B\n##\tC\n##")}},
      {"note tags in headings", "## {n4}\nx\n## Plan {N4}\ny\n## Plan {x4}\n##  Risks {n12}  ##\n## ", false, "",
       {tagged("Section 1", "n4", "x"), tagged("Plan", "n4", "y"), plain("Plan {x4}", ""), tagged("Risks", "n12", ""),
        plain("Section 5", "")}},
      {"no tag unless it ends the heading", "## Plan {n4} later\n## Plan {n}\n## Plan {n4x}", false, "",
       {plain("Plan {n4} later", ""), plain("Plan {n}", ""), plain("Plan {n4x}", "")}},
      {"blank lines at the ends go", "\n \n## A\n\n  one\n\n two\n\t\n", false, "", {plain("A", "  one\n\n two")}},
      {"carriage returns before line feeds go", "# T\r\n## A\r\nx\r\ny\r", false, "T", {plain("A", "x\ny\r")}},
      {"the preamble of a new notebook", "# T\nFirst words.\n## A\na", false, "T",
       {plain("Overview", "First words."), plain("A", "a")}},
      {"an update drops the preamble", "# T\nFirst words.\n## A\na", true, "T", {plain("A", "a")}},
      {"an update keeps it with ## Overview", "First words.\n## Overview\nmore\n## A\na", true, "",
       {plain("Overview", "First words."), plain("Overview", "more"), plain("A", "a")}},
      {"an update keeps a tagged overview", "## Overview {n2}\nx", true, "", {tagged("Overview", "n2", "x")}},
      {"only a title", "# Just a title\n\n", false, "Just a title", {}},
      {"nothing", "", false, "", {}},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every failing case.
  for (const Case& c : cases) {
    SplitReply split = split_reply(c.reply, c.update);
    EXPECT_EQ(split.title, c.title) << c.what;
    EXPECT_EQ(split.sections, c.sections) << c.what;
  }
}

}  // namespace
}  // namespace mor
