/*
 * Imports the picture, writes the name's size and repeat into the new object's fields, runs Print
 * and then deletes that object from the page.
 */
#include "app/hotfolder/hot_folder_print.h"

#include "app/commands/image_import.h"
#include "app/commands/print_command.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/pxf/pxf.h"

platform::Status PrintHotFolderImage(const std::string& path, const HotFolderPrintSize& size, LayoutView& page,
                                     const HotFolderImport& import, PrintCommand& print) {
  platform::Result<LayoutObject*> imported = import(path);
  if (!imported)
    return platform::Error{CannotOpenImageText(path) + ": " + std::string(platform::pxf::reasonWithoutPath(imported.error(), path))};
  LayoutObject* object = *imported;
  // The name's numbers are the object's fields as they are printed; nothing is fitted.
  object->width = size.width;
  object->height = size.height;
  object->repeatWidth = size.repeatWidth;
  object->repeatHeight = size.repeatHeight;
  print.OnPrint();
  // When the object is no longer found on the page, nothing is deleted and success is returned; a
  // failed delete returns its own status.
  if (const int index = page.IndexOf(object); index >= 0) {
    if (platform::Status removed = page.DeleteObject(index); !removed) return removed;
  }
  return {};
}
