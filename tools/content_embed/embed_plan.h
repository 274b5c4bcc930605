// The build's content generator: which files of a content folder the
// compiled-in table holds, in which order, and the C++ source of that table.
#pragma once

#include <string>
#include <vector>

namespace tb {

struct EmbedPlan {
  std::vector<std::string> paths;     // content paths ("missions/...") in table order
  std::vector<std::string> warnings;  // why tickets may be left out (campaign.json unreadable)
};

// The table's order over the files that exist under root/missions: each
// ticket file "missions/<id>.json" in the order campaign.json lists the ids
// (the first listing of an id counts; entries that are not plain ids are
// left out), then "missions/binder.json", "missions/campaign.json",
// "missions/coach.json", then each ticket's "missions/reference/<id>.lc1" in
// the same order. Files that do not exist are left out; no other file is
// embedded.
EmbedPlan PlanEmbeddedContent(const std::string& root);

// The source that defines `name_space`::kEmbeddedContent and
// kEmbeddedContentCount with the files of `paths` under `root`, byte for
// byte. False with `error` set when a file cannot be read or is too large.
bool MakeEmbeddedSource(const std::string& root, const std::vector<std::string>& paths, const std::string& name_space,
                        std::string& source, std::string& error);

}  // namespace tb
