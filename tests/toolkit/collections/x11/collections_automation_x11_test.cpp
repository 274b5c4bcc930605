// The collection views on a real window driven by an automation client on a
// second thread: a list row found by its automation id, a visible tree row
// and a document tab are selected, and each is named as the view shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uia/client.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tree_view.h"
#include "tests/toolkit/controls/x11/automation_client_x11.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

class CollectionsAutomationX11 : public testing::ControlsX11Test {
 protected:
  // Selects the item with an automation id and reads its name.
  std::wstring SelectAndName(std::wstring_view id) {
    std::wstring name;
    testing::RunAutomationClient(window(), [this] { PumpUntil([] { return true; }); },
                                 [&](uia::Client& client, const uia::Node& root) {
                                   uia::Node item = testing::FindAutomationNode(client, root, id);
                                   EXPECT_EQ(client.Select(item), uia::S_OK);
                                   EXPECT_EQ(client.Name(item, &name), uia::S_OK);
                                 });
    return name;
  }
};

TEST_F(CollectionsAutomationX11, AListRowIsSelectedByItsAutomationId) {
  auto list = std::make_shared<ListView>();
  list->rowHeight = 28;
  list->SetRowCount(40);
  list->cellText = [](std::size_t row, const std::wstring& key) -> std::wstring {
    return key == L"name" ? L"track-" + std::to_wstring(row) + L".wav" : L"";
  };
  std::vector<int> told;
  list->onSelectionChanged = [&told](int row) { told.push_back(row); };
  Place(list, {0, 0, 400, 300});
  Show();
  // The default column is "Name": the row reads as its title and text.
  EXPECT_EQ(SelectAndName(L"library-row-7"), L"Name: track-7.wav");
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{7});
  EXPECT_EQ(told, std::vector<int>{7});
}

TEST_F(CollectionsAutomationX11, AVisibleTreeRowIsSelectedAndNamedWithItsCount) {
  auto tree = std::make_shared<TreeView>();
  std::vector<std::shared_ptr<TreeNode>> roots;
  for (const wchar_t* id : {L"archive", L"projects"}) {
    auto node = std::make_shared<TreeNode>();
    node->id = id;
    node->text = id;
    roots.push_back(node);
  }
  roots[1]->count = 12;
  std::vector<std::wstring> told;
  tree->onSelectionChanged = [&told](const std::wstring& id) { told.push_back(id); };
  tree->SetRootNodes(roots);
  Place(tree, {0, 0, 400, 300});
  Show();
  EXPECT_EQ(SelectAndName(L"library-tree-item-1"), L"projects (12)");
  EXPECT_EQ(tree->selectedId, L"projects");
  EXPECT_EQ(told, std::vector<std::wstring>{L"projects"});
}

TEST_F(CollectionsAutomationX11, SelectingADocumentTabActivatesItsDocument) {
  auto strip = std::make_shared<DocumentStrip>();
  std::vector<DocumentStrip::Document> docs;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    DocumentStrip::Document d;
    d.id = id;
    d.title = L"take " + std::to_wstring(id);
    d.unsaved = id == 3;
    docs.push_back(std::move(d));
  }
  strip->SetDocuments(std::move(docs));
  std::vector<std::uint64_t> activated;
  strip->onDocumentActivated = [&activated](std::uint64_t id) { activated.push_back(id); };
  Place(strip, {0, 0, 400, 29});
  Show();
  EXPECT_EQ(SelectAndName(L"document-tab-2"), L"take 3, unsaved");
  EXPECT_EQ(strip->activeId, 3u);
  EXPECT_EQ(strip->ActiveDocumentIndex(), 2);
  EXPECT_EQ(activated, std::vector<std::uint64_t>{3});
}

}  // namespace
}  // namespace vx::ui
