// The colourway commands and the object's context menu: which items an object offers in
// each edition, the check mark of its colourway, and what choosing a colourway changes.

#include "layout/colorway_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/layout_view.h"
#include "layout/object_context_menu.h"

namespace {

// Builds an image that owns the given colourway names, with `selected` narrowed into the int16
// colorway field. The view takes ownership, and the result's value() gives back the pointer the
// view now holds.
LayoutObject* AddImage(LayoutView& view, std::vector<std::string> colorways, int selected = 0) {
  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  object->colorwayNames = std::move(colorways);
  object->colorway = static_cast<std::int16_t>(selected);
  return view.AddObject(std::move(object)).value();
}

// Command ids run from 11000, one per colourway, so Navy at index 2 gets 11002. Only the item
// whose index equals the object's colorway is checked, here Sand at index 1.
TEST(ColorwayMenuItems, OneCheckableItemPerColourwayAtMostAHundred) {
  LayoutView view;
  LayoutObject* three = AddImage(view, {"Red", "Sand", "Navy"}, 1);
  const std::vector<ColorwayMenuItem> items = ColorwayMenuItems(*three);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].commandId, 11000);
  EXPECT_EQ(items[2].commandId, 11002);
  EXPECT_EQ(items[2].name, "Navy");
  EXPECT_FALSE(items[0].checked);
  EXPECT_TRUE(items[1].checked);

  // With 150 names the menu stops at 100 items, so the last id is 11000 + 99 = 11099.
  LayoutObject* many = AddImage(view, std::vector<std::string>(150, "Colourway"));
  const std::vector<ColorwayMenuItem> first = ColorwayMenuItems(*many);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(first.back().commandId, 11099);
}

TEST(ColorwayCommand, IsCheckedForTheSelectedObjectsColourwayOnly) {
  LayoutView view;
  LayoutObject* object = AddImage(view, {"A", "B", "C"}, 2);
  // 11002 lies in the command range, so the answer has a value, false, even though nothing is
  // selected.
  EXPECT_EQ(ColorwayCommandChecked(view, 11002), false) << "nothing selected";
  view.SelectObject(object, false);
  struct Case {
    int id;
    std::optional<bool> checked;
  };
  // The range is 11000 to 11099 inclusive. 10999 and 11100 fall just outside and give nullopt.
  // 11099 is inside, so it reports false even though this image has only three colourways.
  const Case cases[] = {{10999, std::nullopt}, {11000, false}, {11002, true}, {11099, false}, {11100, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ColorwayCommandChecked(view, c.id), c.checked) << c.id;
}

// Id 11001 selects index 1. The choice asks the loader to wake and marks the object for a reload,
// and afterwards the same id reads back as checked.
TEST(ColorwayCommand, ChoosingOneSetsItAndAsksForANewPreview) {
  LayoutView view;
  LayoutObject* object = AddImage(view, {"A", "B", "C"});
  view.SelectObject(object, false);
  object->loaded = true;
  const platform::Result<ColorwayChoice> choice = RunColorwayCommand(view, 11001);
  ASSERT_TRUE(choice.ok()) << choice.error();
  EXPECT_EQ(choice->index, 1);
  EXPECT_TRUE(choice->wakeLoader);
  EXPECT_EQ(object->colorway, 1);
  EXPECT_TRUE(object->reloadPending);
  EXPECT_EQ(ColorwayCommandChecked(view, 11001), true);
}

// 11002 is in range but names a third colourway of a two-colourway image. Every refusal must leave
// colorway at 1 and no reload pending.
TEST(ColorwayCommand, RefusedWithoutASelectionOrForAColourwayTheImageLacks) {
  LayoutView view;
  LayoutObject* object = AddImage(view, {"A", "B"}, 1);
  EXPECT_FALSE(RunColorwayCommand(view, 11000).ok()) << "nothing selected";
  view.SelectObject(object, false);
  EXPECT_FALSE(RunColorwayCommand(view, 11002).ok()) << "a third colourway";
  EXPECT_FALSE(RunColorwayCommand(view, 11100).ok()) << "not a colourway command";
  EXPECT_EQ(object->colorway, 1);
  EXPECT_FALSE(object->reloadPending);
}

// The command ids of a menu's top level; -1 for a separator, 0 for a submenu.
std::vector<int> TopLevelIds(const std::vector<ObjectMenuItem>& items) {
  std::vector<int> ids;
  for (const ObjectMenuItem& item : items) {
    // Only the top level is walked. A submenu's own items are not flattened into the list.
    ids.push_back(item.type == ObjectMenuItem::Type::kSeparator ? -1 : item.commandId);
  }
  return ids;
}

// Editions 0, 1 and 6 give a menu; editions 2 and 4 and text objects give none. Edition 0 adds
// colour chips, remarks and horizontal centring before the rest. A separator comes before the
// colourway ids, and the profile toggle, when an embedded profile is set, comes last.
TEST(ObjectContextMenu, TheEditionsOptionsThenTheColourwaysAndTheProfile) {
  using namespace object_command;
  struct Case {
    const char* what;
    ObjectKind kind;
    int edition;
    bool profile;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"standard edition", ObjectKind::kImage, 0, false,
       {kColorChips, 0, kRemarksLine, kRemarksText, 0, kCenterHorizontally, kMaskGrid, kMaskCenterH, kMaskCenterV, -1,
        11000, 11001, 11002}},
      {"edition 1 with a profile", ObjectKind::kImage, 1, true,
       {0, kMaskGrid, kMaskCenterH, kMaskCenterV, -1, 11000, 11001, 11002, kToggleEmbeddedProfile}},
      {"edition 6", ObjectKind::kImage, 6, false, {0, kMaskGrid, kMaskCenterH, kMaskCenterV, -1, 11000, 11001, 11002}},
      {"edition 2 has no menu", ObjectKind::kImage, 2, true, {}},
      {"edition 4 has no menu", ObjectKind::kImage, 4, false, {}},
      {"a text has no menu", ObjectKind::kText, 0, false, {}},
  };
  for (const Case& c : cases) {
    LayoutObject object;
    object.kind = c.kind;
    object.colorwayNames = {"Red", "Sand", "Navy"};
    // The profile case fills the profile data, its name and the use flag together. The last item's
    // text is "ICC: " plus that name, and it is checked.
    if (c.profile) {
      object.profileData = {1, 2, 3};
      object.profileName = "Studio RGB";
      object.useEmbeddedProfile = 1;
    }
    const std::vector<ObjectMenuItem> menu = ObjectContextMenu(object, c.edition);
    EXPECT_EQ(TopLevelIds(menu), c.ids) << c.what;
    // The editions without a menu have no last item to inspect.
    if (c.profile && !menu.empty()) {
      EXPECT_EQ(menu.back().text, "ICC: Studio RGB");
      EXPECT_TRUE(menu.back().checked);
    }
  }
}

// With no colourways, edition 1 yields only the rotation submenu and the three mask items, with no
// trailing separator. The submenu holds four consecutive rotation ids.
TEST(ObjectContextMenu, NoSeparatorWithoutColourwaysAndTheRotationSubmenu) {
  LayoutObject object;
  object.kind = ObjectKind::kImage;
  const std::vector<ObjectMenuItem> menu = ObjectContextMenu(object, 1);
  ASSERT_EQ(menu.size(), 4u);
  ASSERT_EQ(menu[0].type, ObjectMenuItem::Type::kSubmenu);
  EXPECT_EQ(menu[0].text, "Rotate image");
  std::vector<int> rotations;
  for (const ObjectMenuItem& item : menu[0].items) rotations.push_back(item.commandId);
  EXPECT_EQ(rotations, (std::vector<int>{32891, 32892, 32893, 32894}));
}

}  // namespace
