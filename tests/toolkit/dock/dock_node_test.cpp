// Building, searching and editing dock layout trees.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "tests/toolkit/dock/dock_tree_notation.h"
#include "toolkit/dock/dock_node.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::Tree;

// The node reached from the root by a path of 'f' (first) and 's' (second).
DockNode* NodeAt(DockNode* root, std::string_view path) {
  // An empty path returns the root itself, even when it is null. Children are not checked, so a
  // path must not step below a tab group. In "h0.30([a*] [b*])" the path "s" gives the group of b.
  for (char step : path) root = (step == 'f' ? root->first : root->second).get();
  return root;
}

TEST(DockNodeTest, ANewNodeIsAnEmptyTabGroupAskingToRevealItsTab) {
  auto node = MakeDockNode();
  EXPECT_EQ(node->kind, DockNodeKind::Tabs);
  EXPECT_EQ(node->orientation, Orientation::Horizontal);
  EXPECT_EQ(node->ratio, 0.5f);
  EXPECT_EQ(node->first, nullptr);
  EXPECT_EQ(node->second, nullptr);
  EXPECT_TRUE(node->panels.empty());
  EXPECT_EQ(node->active, 0);
  // The flag starts set, so a fresh group asks for its tab to be revealed without any call to
  // SetActivePanel.
  EXPECT_TRUE(node->revealActive);
}

TEST(DockNodeTest, MakeSplitNodeClampsTheRatioAndPassesALoneChildThrough) {
  const struct {
    float ratio;
    float expected;
  } cases[] = {{1.0f, 0.95f}, {-3.0f, 0.05f}, {std::numeric_limits<float>::quiet_NaN(), 0.95f}, {0.3f, 0.3f}};
  // Both children are built anew for each ratio, because the split takes them over. NaN ends at
  // the upper bound, 0.95, and 0.3 passes unchanged.
  for (const auto& c : cases) {
    auto split = MakeSplitNode(Orientation::Vertical, c.ratio, Tree("[a*]"), Tree("[b*]"));
    ASSERT_EQ(split->kind, DockNodeKind::Split);
    EXPECT_EQ(split->orientation, Orientation::Vertical);
    EXPECT_FLOAT_EQ(split->ratio, c.expected) << c.ratio;
    EXPECT_EQ(Describe(split->first.get()) + Describe(split->second.get()), "[a*][b*]");
  }
  auto only = Tree("[a*]");
  // The address is taken before the move, since the moved-from pointer is null afterwards.
  // Comparing addresses shows that the lone child itself is handed back, not a copy or a split
  // around it.
  DockNode* kept = only.get();
  EXPECT_EQ(MakeSplitNode(Orientation::Horizontal, 0.5f, std::move(only), nullptr).get(), kept);
  EXPECT_EQ(MakeSplitNode(Orientation::Horizontal, 0.5f, nullptr, nullptr), nullptr);
}

TEST(DockNodeTest, MakeTabsNodeClampsTheActiveIndex) {
  // With two ids, 7 becomes 1 and -2 becomes 0. An empty group also gets 0, so index 0 does not
  // prove that a tab exists.
  const struct {
    std::vector<std::wstring> ids;
    int active;
    std::int32_t expected;
  } cases[] = {{{L"a", L"b"}, 7, 1}, {{L"a", L"b"}, -2, 0}, {{}, 3, 0}, {{L"a", L"b"}, 1, 1}};
  for (const auto& c : cases) {
    auto group = MakeTabsNode(c.ids, c.active);
    EXPECT_EQ(group->kind, DockNodeKind::Tabs);
    EXPECT_EQ(group->active, c.expected) << c.active;
    EXPECT_TRUE(group->revealActive);
  }
}

// Selects which editing function the loop calls for a row, so that one table can cover all four.
enum class Op { Insert, Remove, Move, Activate };

// One row gives a starting tree, one edit with its arguments, and the expected result. Remove and
// Activate take neither target nor zone, so their rows fill these with nullopt and None.
struct EditCase {
  const char* what;
  const char* tree;
  Op op;
  const wchar_t* id;
  // The empty path and nullopt differ: "" points at the root node, while nullopt passes a null
  // target. For a move, a null target puts the panel beside the whole root.
  std::optional<std::string_view> target;  // path from the root; none: no target
  DockZone zone;
  // The expected return value of the edit. It is false for a refused edit, and the tree must then
  // read exactly as before.
  bool changed;
  const char* expected;
};

TEST(DockNodeTest, EditsFollowTheirRules) {
  // A side zone wraps the target in a new 0.50 split, with the new panel first for left and top
  // and second for right and bottom. A move onto a split looks for an anchor, the group of the
  // first panel there other than the moved one. In "v0.50(h0.50([a*] [b*]) [c*])", moving c to the
  // right of "f" anchors at a: c's old place collapses and a's group is split, giving
  // "h0.50(h0.50([a*] [c*]) [b*])". If no other panel is there, the move is refused.
  const EditCase cases[] = {
      {"insert into an empty root ignores target and zone", "-", Op::Insert, L"x", "", DockZone::Bottom, true,
       "[x*]"},
      {"centre appends and activates", "[a* b]", Op::Insert, L"x", "", DockZone::Center, true, "[a b x*]"},
      {"left of a group", "[a*]", Op::Insert, L"x", "", DockZone::Left, true, "h0.50([x*] [a*])"},
      {"right of a group", "[a*]", Op::Insert, L"x", std::nullopt, DockZone::Right, true, "h0.50([a*] [x*])"},
      {"top of a nested group", "h0.30([a*] [b*])", Op::Insert, L"x", "s", DockZone::Top, true,
       "h0.30([a*] v0.50([x*] [b*]))"},
      {"bottom of a group", "[a*]", Op::Insert, L"x", "", DockZone::Bottom, true, "v0.50([a*] [x*])"},
      {"centre on a split goes left of it", "v0.40([a*] [b*])", Op::Insert, L"x", "", DockZone::Center, true,
       "h0.50([x*] v0.40([a*] [b*]))"},
      {"insert refuses an empty id", "[a*]", Op::Insert, L"", "", DockZone::Left, false, "[a*]"},
      {"insert refuses zone none", "[a*]", Op::Insert, L"x", "", DockZone::None, false, "[a*]"},
      {"insert refuses an unknown zone", "[a*]", Op::Insert, L"x", "", static_cast<DockZone>(9), false, "[a*]"},

      {"removing the last panel empties the root", "[a*]", Op::Remove, L"a", std::nullopt, DockZone::None, true,
       "-"},
      {"removing one half collapses the split", "h0.50([a*] v0.50([b*] [c*]))", Op::Remove, L"a", std::nullopt,
       DockZone::None, true, "v0.50([b*] [c*])"},
      {"removing the active tab activates the one before", "[a b c*]", Op::Remove, L"c", std::nullopt,
       DockZone::None, true, "[a b*]"},
      {"removing the active middle tab activates the one before", "[a b* c]", Op::Remove, L"b", std::nullopt,
       DockZone::None, true, "[a* c]"},
      {"removing the active first tab keeps index 0", "[a* b c]", Op::Remove, L"a", std::nullopt, DockZone::None,
       true, "[b* c]"},
      {"removing a tab after the active one keeps it", "[a b* c]", Op::Remove, L"c", std::nullopt,
       DockZone::None, true, "[a b*]"},
      {"removing a tab before the active one follows it", "[a b c*]", Op::Remove, L"a", std::nullopt,
       DockZone::None, true, "[b c*]"},
      {"removing an absent id", "[a*]", Op::Remove, L"z", std::nullopt, DockZone::None, false, "[a*]"},
      {"removal takes the first match only", "h0.50([a* x] [x*])", Op::Remove, L"x", std::nullopt,
       DockZone::None, true, "h0.50([a*] [x*])"},

      {"a lone tab cannot split its own group", "h0.50([a*] [b*])", Op::Move, L"a", "f", DockZone::Left, false,
       "h0.50([a*] [b*])"},
      {"centre on its own group only activates", "h0.50([a b*] [c*])", Op::Move, L"a", "f", DockZone::Center, true,
       "h0.50([a* b] [c*])"},
      {"a tab split off its own group", "[a* b]", Op::Move, L"a", "", DockZone::Bottom, true,
       "v0.50([b*] [a*])"},
      {"the anchor skips the moved panel", "h0.50([a*] [b*])", Op::Move, L"a", "", DockZone::Right, true,
       "h0.50([b*] [a*])"},
      {"into another group as a tab", "h0.50([a* b] [c*])", Op::Move, L"a", "s", DockZone::Center, true,
       "h0.50([b*] [c a*])"},
      {"a split target takes the panel beside its first other panel's group", "v0.50(h0.50([a*] [b*]) [c*])",
       Op::Move, L"c", "f", DockZone::Right, true, "h0.50(h0.50([a*] [c*]) [b*])"},
      {"without a target beside the root", "h0.50([a* b] [c*])", Op::Move, L"c", std::nullopt, DockZone::Top, true,
       "v0.50([c*] [a* b])"},
      {"a target holding only the moved panel has no anchor", "h0.50([a* b] [a*])", Op::Move, L"a", "s",
       DockZone::Right, false, "h0.50([a* b] [a*])"},
      {"move of an absent id", "[a*]", Op::Move, L"z", "", DockZone::Left, false, "[a*]"},
      {"move refuses zone none", "[a* b]", Op::Move, L"a", "", DockZone::None, false, "[a* b]"},
      {"move refuses an unknown zone", "[a* b]", Op::Move, L"a", "", static_cast<DockZone>(9), false, "[a* b]"},

      {"activate", "h0.50([a*] [b c*])", Op::Activate, L"b", std::nullopt, DockZone::None, true,
       "h0.50([a*] [b* c])"},
      {"activate a later tab", "[a* b c]", Op::Activate, L"c", std::nullopt, DockZone::None, true, "[a b c*]"},
      {"activate an absent id", "[a*]", Op::Activate, L"z", std::nullopt, DockZone::None, false, "[a*]"},
  };
  for (const EditCase& c : cases) {
    // Both checks at the end of the loop fail without naming the row, so the trace adds it to
    // their messages.
    SCOPED_TRACE(c.what);
    auto root = Tree(c.tree);
    // The target must be looked up in this row's own tree, since a pointer into another tree is
    // refused once the root holds something.
    DockNode* target = c.target ? NodeAt(root.get(), *c.target) : nullptr;
    bool changed = false;
    // The first three edits take the owning pointer by reference because they may replace the
    // root: inserting at its side puts a new split there, and removing the last panel leaves it
    // null. Activation changes no structure, so a raw pointer is enough.
    switch (c.op) {
      case Op::Insert: changed = InsertPanel(root, c.id, target, c.zone); break;
      case Op::Remove: changed = RemovePanel(root, c.id); break;
      case Op::Move: changed = MovePanel(root, c.id, target, c.zone); break;
      case Op::Activate: changed = SetActivePanel(root.get(), c.id); break;
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(Describe(root.get()), c.expected);
  }
}

// The target must belong to the edited tree. The text is compared after the move to show that a
// was not taken out of its group before the refusal.
TEST(DockNodeTest, MoveRefusesATargetOutsideTheTree) {
  auto root = Tree("h0.50([a*] [b*])");
  auto other = Tree("[c*]");
  EXPECT_FALSE(MovePanel(root, L"a", other.get(), DockZone::Left));
  EXPECT_EQ(Describe(root.get()), "h0.50([a*] [b*])");
  EXPECT_FALSE(InsertPanel(root, L"x", other.get(), DockZone::Left));
}

// The check for a foreign target applies only when there is a tree to search. Here the same kind
// of target that the previous test sees refused is ignored, and the panel becomes the root group.
TEST(DockNodeTest, AnEmptyRootTakesThePanelWhateverTheTarget) {
  std::unique_ptr<DockNode> root;
  auto stranger = Tree("[z*]");
  ASSERT_TRUE(InsertPanel(root, L"x", stranger.get(), DockZone::Bottom));
  EXPECT_EQ(Describe(root.get()), "[x*]");
}

TEST(DockNodeTest, SetActivePanelAsksForTheTabToBeRevealed) {
  auto root = Tree("h0.50([a*] [b c*])");
  DockNode* group = root->second.get();
  // Cleared first, so that a set flag afterwards can only come from the call.
  group->revealActive = false;
  ASSERT_TRUE(SetActivePanel(root.get(), L"b"));
  EXPECT_TRUE(group->revealActive);
  EXPECT_FALSE(SetActivePanel(nullptr, L"b"));
}

TEST(DockNodeTest, RemovalBringsAnActiveIndexOutOfRangeBack) {
  auto root = Tree("[a b c*]");
  // No group of three has an index 7. After b is removed two tabs are left, and the index must end
  // at 1, which is c.
  root->active = 7;
  ASSERT_TRUE(RemovePanel(root, L"b"));
  EXPECT_EQ(Describe(root.get()), "[a c*]");
}

TEST(DockNodeTest, ATabAddedToAGroupDoesNotAskToBeRevealed) {
  auto root = Tree("[a*]");
  // Cleared so the test can tell whether the insertion sets it. Adding b makes it the active tab
  // but leaves the flag alone, whereas SetActivePanel sets it.
  root->revealActive = false;
  ASSERT_TRUE(InsertPanel(root, L"b", root.get(), DockZone::Center));
  EXPECT_EQ(Describe(root.get()), "[a b*]");
  EXPECT_FALSE(root->revealActive);
}

TEST(DockNodeTest, SearchesTakeTheFirstMatchDepthFirst) {
  // The repeated id breaks the tree's invariant on purpose: searches still
  // answer with the first group.
  auto root = Tree("v0.50(h0.50([a*] [b* x]) [x* c])");
  // The id x is in two groups. The left half is searched to its end before the right one, so the
  // group of b and x wins.
  EXPECT_EQ(FindTabsNode(root.get(), L"x"), root->first->second.get());
  EXPECT_EQ(FindTabsNode(root.get(), L"X"), nullptr);  // case-sensitive
  EXPECT_TRUE(ContainsPanel(root.get(), L"c"));
  // Only tab groups count. This tree has two splits and three groups, and the answer is 3.
  EXPECT_EQ(CountTabsNodes(root.get()), 3);
  EXPECT_EQ(CountTabsNodes(nullptr), 0);
  EXPECT_EQ(CountTabsNodes(Tree("h0.50([a*] v0.50([b*] [c*]))").get()), 3);

  std::vector<std::wstring> ids;
  CollectPanelIds(root.get(), ids);
  // Ids come left to right in tab order, and repeats are kept, so x appears twice.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"a", L"b", L"x", L"x", L"c"}));

  DockNode* leaf = root->first->second.get();
  // The nearest split is returned, not the root above it. A root has no parent, so searching from
  // a node for itself gives null, whether it is a split or a group.
  EXPECT_EQ(FindParentSplit(root.get(), leaf), root->first.get());
  EXPECT_EQ(FindParentSplit(root.get(), root.get()), nullptr);
  EXPECT_EQ(FindParentSplit(leaf, leaf), nullptr);
  // The result is the address of the unique_ptr that owns the node, which lets a caller replace
  // the node in place. For the root this is the caller's own variable, which is why root is passed
  // as the owning pointer and not with get().
  EXPECT_EQ(FindNodeSlot(root, leaf), &root->first->second);
  EXPECT_EQ(FindNodeSlot(root, root.get()), &root);
  auto stranger = Tree("[z*]");
  EXPECT_EQ(FindNodeSlot(root, stranger.get()), nullptr);
}

TEST(DockNodeTest, VisitorsGoDepthFirstAndRefuseAnEmptyFunction) {
  auto root = Tree("v0.50(h0.50([a*] [b*]) [c*])");
  std::wstring order;
  ForEachNode(root.get(), [&](DockNode& n) { order += n.kind == DockNodeKind::Split ? L"|" : ActivePanelId(&n); });
  // A split is visited before its children: the root split, the inner split, then a, b and c. That
  // gives two bars ahead of the letters.
  EXPECT_EQ(order, L"||abc");
  std::wstring groups;
  ForEachTabsNode(root.get(), [&](DockNode& n) { groups += ActivePanelId(&n); });
  EXPECT_EQ(groups, L"abc");
  EXPECT_THROW(ForEachNode(root.get(), DockNodeVisitor()), std::bad_function_call);
  EXPECT_THROW(ForEachTabsNode(root.get(), DockNodeVisitor()), std::bad_function_call);
  // The empty function is refused even when there is no node to call it on, so a caller cannot
  // rely on a null root to avoid the exception.
  EXPECT_THROW(ForEachNode(nullptr, DockNodeVisitor()), std::bad_function_call);
  EXPECT_THROW(ForEachTabsNode(nullptr, DockNodeVisitor()), std::bad_function_call);
}

TEST(DockNodeTest, ActivePanelIdIsEmptyForSplitsAndEmptyGroups) {
  auto root = Tree("h0.50([a*] [b c*])");
  EXPECT_EQ(ActivePanelId(root.get()), L"");
  EXPECT_EQ(ActivePanelId(MakeDockNode().get()), L"");
  // In a group of two tabs, index 9 answers with the last one, c.
  root->second->active = 9;  // read clamped
  EXPECT_EQ(ActivePanelId(root->second.get()), L"c");
}

TEST(DockNodeTest, CloneCopiesTheLayoutAndResetsTheResults) {
  auto root = Tree("v0.30([a b*] [c*])");
  // The results get values other than their defaults, so a clone that carried them over would fail
  // the checks below.
  root->first->bounds = {1, 2, 3, 4};
  root->first->tabWidths = {5, 6};
  root->first->revealActive = false;
  auto copy = CloneDockNode(root.get());
  // The trees compare equal although their bounds, tab widths and reveal flags now differ, because
  // equality leaves these fields out.
  EXPECT_TRUE(DockNodesEqual(root.get(), copy.get()));
  EXPECT_EQ(copy->first->bounds.width, 0);
  EXPECT_TRUE(copy->first->tabWidths.empty());
  EXPECT_TRUE(copy->first->revealActive);
  EXPECT_EQ(CloneDockNode(nullptr), nullptr);
}

TEST(DockNodeTest, EqualityComparesTheLayoutProper) {
  // The ratio rows lie on both sides of the tolerance: 0.500 and 0.5009 differ by 0.0009 and count
  // as equal, while 0.502 is 0.002 away from 0.50 and does not. The active tab is part of the
  // layout, so "[a* b]" and "[a b*]" differ.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"h0.500([a*] [b*])", "h0.5009([a*] [b*])", true},  // within 0.001
      {"h0.50([a*] [b*])", "h0.502([a*] [b*])", false},
      {"h0.50([a*] [b*])", "v0.50([a*] [b*])", false},
      {"h0.50([a*] [b*])", "h0.50([b*] [a*])", false},
      {"h0.50([a*] [c*])", "h0.50([b*] [c*])", false},
      {"[a* b]", "[a b*]", false},
      {"[a* b]", "[a*]", false},
      {"[a*]", "h0.50([a*] [b*])", false},
      {"-", "-", true},
      {"-", "[a*]", false},
  };
  // The notation "-" gives a null tree, so the last rows compare null with null, which is equal,
  // and null with a group, which is not.
  for (const auto& c : cases) {
    auto a = Tree(c.a);
    auto b = Tree(c.b);
    EXPECT_EQ(DockNodesEqual(a.get(), b.get()), c.equal) << c.a << " vs " << c.b;
  }
  // A split that lost a child (kept only by hand) against a whole one.
  auto whole = Tree("h0.50([a*] [b*])");
  auto lopsided = Tree("h0.50([a*] [b*])");
  // The comparison now meets a child on one side and null on the other, and must answer false
  // without following the null pointer.
  lopsided->second.reset();
  EXPECT_FALSE(DockNodesEqual(whole.get(), lopsided.get()));
  // A split stripped of both children against an empty group: only the kinds differ.
  auto bare = MakeDockNode();
  bare->kind = DockNodeKind::Split;
  EXPECT_FALSE(DockNodesEqual(MakeDockNode().get(), bare.get()));
}

TEST(DockNodeTest, OrientationNames) {
  EXPECT_EQ(OrientationName(Orientation::Horizontal), "horizontal");
  EXPECT_EQ(OrientationName(Orientation::Vertical), "vertical");
  // A value that is neither enumerator still gets a name, and that name is "vertical". Reading
  // goes the other way: an orientation that is not a string becomes horizontal.
  EXPECT_EQ(OrientationName(static_cast<Orientation>(7)), "vertical");
}

}  // namespace
}  // namespace vx::ui::dock
