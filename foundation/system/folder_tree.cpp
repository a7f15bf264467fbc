/*
 * Builds and walks a folder browser's tree. Nodes are filled by listing the child folders of their
 * path, and the root is read two levels deep. Marks are cleared or searched recursively, and open
 * branches are flattened into a display list of node pointers.
 */
#include "foundation/system/folder_tree.h"

#include "foundation/system/folder_listing.h"
#include "platform/paths.h"

std::unique_ptr<FolderNode> BuildFolderTree(std::string_view rootPath) {
  auto root = std::make_unique<FolderNode>();
  root->path = rootPath;
  root->open = true;
  ScanFolderNode(*root);
  // A second level is read so the view knows which children can be opened.
  for (FolderNode& child : root->children) ScanFolderNode(child);
  // Set again because scanning the root clears its open flag.
  root->open = true;
  return root;
}

void ScanFolderNode(FolderNode& node) {
  // The listing starts with "..", which is skipped; no "." entry appears since kListFolderTotal is
  // not passed.
  std::vector<FileListEntry> entries = ListFolderFiles(node.path, "*", kListFoldersOnly, kSortByName);
  node.children.clear();
  node.open = false;
  for (const FileListEntry& entry : entries) {
    if (entry.name == "..") continue;
    FolderNode& child = node.children.emplace_back();
    child.path = platform::joinPath(node.path, entry.name);
    // For parent "/data" and entry "img" the path "/data/img" gives offset 9 - 3 = 6.
    child.nameOffset = child.path.size() - entry.name.size();
    child.depth = static_cast<std::uint8_t>(node.depth + 1);
  }
}

int ClearFolderMarks(FolderNode& node) {
  node.mark = false;
  for (FolderNode& child : node.children) ClearFolderMarks(child);
  // Only the direct children are counted, not the whole subtree.
  return static_cast<int>(node.children.size());
}

int AnyFolderMarked(const FolderNode& node) {
  if (node.mark) return 1;
  for (const FolderNode& child : node.children)
    if (AnyFolderMarked(child)) return 1;
  return 0;
}

std::size_t FlattenFolderTree(FolderNode& node, std::vector<FolderNode*>& visible) {
  std::size_t before = visible.size();
  for (FolderNode& child : node.children) {
    visible.push_back(&child);
    if (child.open) FlattenFolderTree(child, visible);
  }
  return visible.size() - before;
}
