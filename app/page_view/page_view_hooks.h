#pragma once
// What the page view and its frame ask of the rest of the workstation: whether a
// calibration is selected, the display colours of its inks, the messages of a drop, the
// properties form, and the windows and commands the page opens. The windows and commands
// are required (the main window gives them all; a view made without one of them stops the
// program at once); an empty optional hook means millimetres, no calibration, no inks, a
// message box, images not supported here and no image loader.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/object_editing.h"
#include "platform/result.h"

class LayoutObject;

struct PageViewHooks {
  // The operator's unit of lengths: 0 mm, 1 inches, 2 cm, 3 metres.
  std::function<int()> unit;
  std::function<bool()> calibrationSelected;
  // 0x00BBGGRR per ink channel of the selected calibration; empty without one.
  std::function<std::vector<std::uint32_t>()> inkColours;
  // A drop's message; warning: the exclamation icon.
  std::function<void(const QString& text, bool warning)> showMessage;
  // Imports an image file as a new object of the page (a drop on the page).
  std::function<platform::Result<LayoutObject*>(const std::string& path)> importImage;
  // One more object asks for its preview (LayoutObject::RequestReload).
  std::function<void()> wakeImageLoader;
  // A layout file dropped on the page replaces the layout; an error when it cannot be read.
  std::function<platform::Status(const std::string& path)> loadLayout;
  // A calibration archive dropped on the page is imported; the import tells the operator
  // itself how it went.
  std::function<platform::Status(const std::string& path)> importCalibrationArchive;

  // The workstation's edition (0 the standard one); empty: 0.
  std::function<int()> edition;
  // The bound driver's capability bits; empty: none.
  std::function<int()> driverCapabilities;

  // The properties form. showPosition follows the object being dragged; updateForm shows
  // the object (null: none) after a click, a drag or an edit; selectColorway (required)
  // selects the entry of the form's colourway list after a colourway was chosen from the
  // context menu. Empty showPosition and updateForm show nothing.
  std::function<void(const LayoutObject& object)> showPosition;
  std::function<void(LayoutObject* object)> updateForm;
  std::function<void(int index)> selectColorway;

  // The editors a double click opens (required): the crop dialog of an image, which
  // answers the crop chosen with OK or nothing on Cancel, and the text objects dialog of a
  // text.
  std::function<std::optional<ImageCrop>(const LayoutObject& object)> openImageCrop;
  std::function<void(LayoutObject& object)> openTextDialog;

  // The guide windows of the rulers (required): the guide set manager (the rulers' corner)
  // and the settings of line `index` at `position` (its x when vertical, else its y; a
  // right click on its mark). They redraw what they change.
  std::function<void()> openGuideManager;
  std::function<void(int index, float position)> editGuide;

  // The commands of an object's context menu other than its colourways (colour chips,
  // remarks, rotation, centring, mask grid, the embedded profile), by command id (required).
  std::function<void(int commandId)> runObjectCommand;
  // The main window's command of that id (command_ids), as its menu item or key runs it:
  // nothing while the page does not allow it (required). The page's keys Insert, Delete,
  // F12 and r reach the duplicate, delete, copy and new-layout commands this way when the
  // window's own key binding let them through.
  std::function<void(int commandId)> runCommand;
  // Whether an item of the context menu is enabled and checked, by command id (the colour
  // chip and remark items follow the object). Empty, or nothing for an id: as the menu
  // makes the item.
  std::function<std::optional<std::pair<bool, bool>>(int commandId)> objectItemState;
};

// Whether every required hook is given.
inline bool HasRequiredHooks(const PageViewHooks& hooks) {
  return hooks.selectColorway && hooks.openImageCrop && hooks.openTextDialog && hooks.openGuideManager &&
         hooks.editGuide && hooks.runObjectCommand && hooks.runCommand;
}
