#pragma once
// What the page view and its frame ask of the rest of the workstation: whether a
// calibration is selected, the display colours of its inks, the messages of a drop, and
// the commands whose windows or operations are not part of the workstation yet. An empty
// hook means millimetres, no calibration, no inks, a message box, a message box saying
// that the command is not available yet, images not supported yet and no image loader.
// The properties form's hooks, the editors and the object commands: see below.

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
  // A command that the workstation cannot run yet, by its name.
  std::function<void(const QString& command)> reportMissing;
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
  // the object (null: none) after a click, a drag or an edit; selectColorway selects the
  // entry of the form's colourway list after a colourway was chosen from the context menu.
  // Empty showPosition and updateForm show nothing; an empty selectColorway is reported
  // missing (the colourway itself is set all the same).
  std::function<void(const LayoutObject& object)> showPosition;
  std::function<void(LayoutObject* object)> updateForm;
  std::function<void(int index)> selectColorway;

  // The editors a double click opens: the crop dialog of an image, which answers the crop
  // chosen with OK or nothing on Cancel, and the text objects dialog of a text. Empty:
  // reported missing.
  std::function<std::optional<ImageCrop>(const LayoutObject& object)> openImageCrop;
  std::function<void(LayoutObject& object)> openTextDialog;

  // The guide windows of the rulers: the guide set manager (the rulers' corner) and the
  // settings of line `index` at `position` (its x when vertical, else its y; a right click
  // on its mark). They redraw what they change. Empty: reported missing.
  std::function<void()> openGuideManager;
  std::function<void(int index, float position)> editGuide;

  // The commands of an object's context menu other than its colourways (colour chips,
  // remarks, rotation, centring, mask grid, the embedded profile), by command id. Empty:
  // reported missing by the item's name.
  std::function<void(int commandId)> runObjectCommand;
  // Whether an item of the context menu is enabled and checked, by command id (the colour
  // chip and remark items follow the object). Empty, or nothing for an id: as the menu
  // makes the item.
  std::function<std::optional<std::pair<bool, bool>>(int commandId)> objectItemState;
};
