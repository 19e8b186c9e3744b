// File and folder names of the Markdown export, and how links name them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace mor::md {

// Unicode letters and numbers kept (A-Z lowered, other letters keep their
// case), runs of anything else become one "-", none at either end, at most
// 60 characters; "untitled" when nothing is left.
std::string slug(std::string_view text);

// Space, "#", "%", "(", ")", "<", ">" and "?" as %XX; everything else as it is.
std::string percent_encode(std::string_view name);

// A web address as a link target: only what would end the link or the line
// (white space, control characters, "<", ">", "(" and ")") is encoded, so
// its own "%", "#" and "?" keep their meaning.
std::string encode_url_target(std::string_view url);

// "07", "42", "100": a position with at least two digits.
std::string two_digits(int64_t n);

// The notebook folder: its position from 1, "-", the slug of its title.
std::string notebook_folder_name(int64_t position, std::string_view title);

// Names already given in one folder, compared as Windows compares them:
// without regard to letter case, so two names differing only there never
// end up as one file.
class TakenNames {
 public:
  bool taken(std::string_view name) const;
  void take(std::string_view name);

 private:
  std::unordered_set<std::string> folded_;
};

// Context files: the slug; on a clash the slug + "-" + the id's last six
// characters; and while that is taken too, a further "-2", "-3", ...
class ContextFileNames {
 public:
  std::string choose(std::string_view title, std::string_view id);

 private:
  TakenNames taken_;
};

// Attached files: the first eight characters of the stored file's name, "-",
// the title with "/" and "\" as "_". A name already given to other content
// takes a longer prefix of the stored name, up to all of it, which no other
// content can share.
class AttachmentNames {
 public:
  struct Choice {
    std::string name;
    bool first_use = false;  // the file still has to be copied
  };
  Choice choose(std::string_view locator, std::string_view title);

 private:
  std::unordered_map<std::string, std::string> by_content_;  // locator + NUL + title -> name
  struct Given {
    std::string content;  // the folded locator
    std::string name;     // as first spelled
  };
  std::unordered_map<std::string, Given> given_;  // folded name -> what took it
};

}  // namespace mor::md
