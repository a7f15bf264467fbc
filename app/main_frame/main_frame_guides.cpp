// The main window's guide and mask commands: the guide set manager, the positioning mask
// settings and the copies of the selected image into masks of the grid, and the guide
// windows the rulers open.

#include "app/main_frame/main_frame.h"

#include <QAction>

#include "app/guides/grid_replicator_dialog.h"
#include "app/guides/guide_manager_dialog.h"
#include "app/guides/guide_setting_dialog.h"
#include "app/guides/mask_settings_dialog.h"
#include "app/page_view/page_frame_view.h"
#include "app/startup/workstation_app.h"
#include "layout/layout_view.h"

void MainFrame::CreateGuideCommands() {
  using namespace command_ids;
  AddCommand(kGuideManager, tr("Guide manager ..."), {}, [this] { OpenGuideManager(); });
  AddCommand(kPositioningMask, tr("Positioning mask ..."), {}, [this] {
    // The page follows the grid as it is edited: its zoom leaves room for the flatbed.
    RunMaskSettings(app_.page().MaskSettings, app_.dataFolder(), [this] {
      app_.page().RecalcZoom();
      page_->refresh();
    }, this);
    PageChanged();
  });
  AddCommand(kMaskGrid, tr("Mask grid ..."), {}, [this] {
    if (RunGridReplicator(app_.page(), app_.edition(), this) > 0) app_.WakeImageLoader();
    PageChanged();
  });
}

void MainFrame::OpenGuideManager() {
  RunGuideManager(app_.page().Guides, app_.dataFolder(), [this] { page_->refresh(); }, this);
}

void MainFrame::EditGuide(int index, float position) { RunGuideSetting(app_.page().Guides, index, position, this); }
