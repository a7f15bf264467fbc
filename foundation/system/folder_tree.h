#pragma once
// A folder tree for folder browsers: each node knows its path, depth, whether the user
// opened it and whether the user marked it. Children are read on demand.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FolderNode {
  bool open = false;   // set by the view that shows the tree, cleared by a scan
  std::uint8_t depth = 0;  // root 0
  bool mark = false;   // the user's selection
  std::string path;    // the parent's path, "/" and the folder's name
  std::size_t nameOffset = 0;  // where the last component starts within the path
  std::vector<FolderNode> children;

  std::string_view name() const { return std::string_view(path).substr(nameOffset); }
};

// A new root for the path, open, with two levels read.
std::unique_ptr<FolderNode> BuildFolderTree(std::string_view rootPath);

// (Re)reads the node's child folders, sorted by name without regard to case; the node's
// open flag is cleared.
void ScanFolderNode(FolderNode& node);

// Clears the marks of the node and of every node below; returns the node's child count.
int ClearFolderMarks(FolderNode& node);

// 1 when the node or a node below it is marked, else 0.
int AnyFolderMarked(const FolderNode& node);

// Appends the visible nodes below `node` in display order: each child, followed at once by
// its own visible nodes when it is open. Returns how many were appended. The pointers stay
// valid until a node above them is scanned again.
std::size_t FlattenFolderTree(FolderNode& node, std::vector<FolderNode*>& visible);
