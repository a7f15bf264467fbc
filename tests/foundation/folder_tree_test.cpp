/*
 * Tests the folder tree. BuildFolderTree reads a root and two levels of subfolders, sorted by name
 * and with their paths and depths. FlattenFolderTree lists the nodes that are visible under open
 * nodes. The mark functions search and clear marks across a subtree, and ScanFolderNode rereads
 * one node's children.
 */
#include "foundation/system/folder_tree.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

std::vector<std::string> namesOf(const std::vector<FolderNode*>& nodes) {
  std::vector<std::string> names;
  for (const FolderNode* node : nodes) names.emplace_back(node->name());
  return names;
}

class FolderTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The file inside b checks that only folders become nodes. b/b1/deep lies one level below what
    // the build reads.
    for (const char* path : {"b/b1/deep", "b/b2", "a", "c/c1"}) folder_.makeFolder(path);
    folder_.writeFile("b/file.txt", "not a folder");
    tree_ = BuildFolderTree(folder_.str());
  }

  test_support::ScratchFolder folder_;
  std::unique_ptr<FolderNode> tree_;
};

TEST_F(FolderTreeTest, BuildReadsTwoLevelsSortedWithPathsAndDepths) {
  EXPECT_TRUE(tree_->open);
  ASSERT_EQ(tree_->children.size(), 3u);
  const FolderNode& b = tree_->children[1];
  EXPECT_EQ(b.name(), "b");
  EXPECT_EQ(b.path, folder_.str() + "/b");
  EXPECT_EQ(b.depth, 1);
  ASSERT_EQ(b.children.size(), 2u);
  EXPECT_EQ(b.children[0].path, folder_.str() + "/b/b1");
  EXPECT_EQ(b.children[0].depth, 2);
  EXPECT_TRUE(b.children[0].children.empty());  // the third level is read on demand
}

TEST_F(FolderTreeTest, FlattenShowsOpenNodesChildrenRightAfterThem) {
  std::vector<FolderNode*> visible;
  // The root itself is not listed and closed nodes hide their children; the return matches the
  // number of nodes appended.
  EXPECT_EQ(FlattenFolderTree(*tree_, visible), 3u);
  EXPECT_EQ(namesOf(visible), (std::vector<std::string>{"a", "b", "c"}));

  tree_->children[1].open = true;
  visible.clear();
  EXPECT_EQ(FlattenFolderTree(*tree_, visible), 5u);
  EXPECT_EQ(namesOf(visible), (std::vector<std::string>{"a", "b", "b1", "b2", "c"}));
}

TEST_F(FolderTreeTest, MarksAreFoundAndClearedThroughTheWholeSubtree) {
  EXPECT_EQ(AnyFolderMarked(*tree_), 0);
  tree_->children[1].children[1].mark = true;
  // A mark two levels down is found from the root but not from a sibling's subtree.
  EXPECT_EQ(AnyFolderMarked(*tree_), 1);
  EXPECT_EQ(AnyFolderMarked(tree_->children[0]), 0);
  EXPECT_EQ(ClearFolderMarks(*tree_), 3);
  EXPECT_EQ(AnyFolderMarked(*tree_), 0);
}

TEST_F(FolderTreeTest, RescanPicksUpNewFoldersAndClosesTheNode) {
  FolderNode& b = tree_->children[1];
  b.open = true;
  folder_.makeFolder("b/b0");
  // The rescan closes the node and rebuilds its children in name order, so the new b0 comes first.
  ScanFolderNode(b);
  EXPECT_FALSE(b.open);
  ASSERT_EQ(b.children.size(), 3u);
  EXPECT_EQ(b.children[0].name(), "b0");
}

}  // namespace
