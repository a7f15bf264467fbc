#pragma once
// One picture of the hot folder printed with the page as it is: the picture becomes a new
// object (placed without regard to the view's scroll position), takes the size and repeat
// of its name, the page is printed, and that object is removed again, so the layout is
// left as it was. Objects already on the page print with it, as Print queues the page.
// Runs on the user-interface thread.

#include <functional>
#include <string>

#include "app/hotfolder/hot_folder_name.h"
#include "platform/result.h"

class LayoutObject;
class LayoutView;
class PrintCommand;

// Adds the picture to the page as a new, selected object.
using HotFolderImport = std::function<platform::Result<LayoutObject*>(const std::string& path)>;

// Fails with "Cannot open image <path>: <reason>" when the picture is not imported, the
// path named once; nothing is printed then.
platform::Status PrintHotFolderImage(const std::string& path, const HotFolderPrintSize& size, LayoutView& page,
                                     const HotFolderImport& import, PrintCommand& print);
