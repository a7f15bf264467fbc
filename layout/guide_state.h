#pragma once
// The current guide set: horizontal and vertical lines the operator places from the
// rulers, to which moved objects snap. The page holds one set (LayoutView::Guides); the
// rulers create and move its lines, the page draws them.

#include <cstdint>
#include <string>
#include <vector>

enum class GuideType : std::uint8_t {
  kNone = 0,
  kHorizontal = 1,  // its position is y
  kVertical = 2,    // its position is x
};

struct GuideLine {
  float x = 0;  // mm from the page's left edge (vertical lines)
  float y = 0;  // mm from the page's top (horizontal lines)
  GuideType type = GuideType::kNone;
  std::uint8_t snap = 0;  // 1: objects snap to this line
  std::uint8_t unit = 0;  // stored with the set, no other use
};

struct GuideState {
  static constexpr int kMaxLines = 50;
  static constexpr std::size_t kMaxName = 31;
  static constexpr int kShowLines = 0x1;  // flags: show the lines and snap to them

  std::string name;
  std::vector<GuideLine> lines;  // at most kMaxLines
  int selected = -1;             // the line under the mouse or being edited, -1 none
  int snapDistance = 0;          // whole mm
  int flags = 0;

  bool visible() const { return (flags & kShowLines) != 0; }
  int count() const { return static_cast<int>(lines.size()); }
};
