/*
 * Decides whether a menu or toolbar command is enabled and checked from a snapshot of page,
 * printer and edition state. Rotate and unit commands are recognised first through their helpers,
 * then a switch covers the remaining ids; any id it does not name falls through to enabled and
 * unchecked.
 */
#include "layout/layout_command_state.h"

bool EditionHasColorAtlas(int edition) { return edition == 0 || edition == 2 || edition == 3; }

int RotationOfCommand(int commandId) {
  // The four rotate ids are consecutive, so kRotate180 gives (32893 - 32891) * 90 = 180; ids
  // outside the range give -1, which callers test as "not a rotate command".
  if (commandId < command_ids::kRotate0 || commandId > command_ids::kRotate270) return -1;
  return (commandId - command_ids::kRotate0) * 90;
}

int UnitOfCommand(int commandId) {
  switch (commandId) {
    case command_ids::kUnitMm: return 0;
    case command_ids::kUnitInches: return 1;
    case command_ids::kUnitCm: return 2;
    case command_ids::kUnitMetres: return 3;
    default: return -1;
  }
}

// Only millimetres (0) goes to inches; every other unit, e.g. 2 for centimetres, goes back to 0.
int ToggledUnit(int unit) { return unit == 0 ? 1 : 0; }

CommandState CommandStateOf(int commandId, const CommandContext& context) {
  using namespace command_ids;
  if (const int degrees = RotationOfCommand(commandId); degrees >= 0)
    return {context.imageSelected, context.imageSelected && context.selectedRotation == degrees};
  // Unit commands are always enabled, and only the one matching the current unit is checked.
  if (const int unit = UnitOfCommand(commandId); unit >= 0) return {true, context.unit == unit};
  switch (commandId) {
    case kSaveLayout:
    case kAutoPosition:
    case kSelectAll:
    case kSortObjectsByName:
      return {context.objectCount > 0, false};
    case kDelete:
    case kCrop:
    case kDuplicate:
    case kCopy:
      return {context.objectSelected, false};
    case kGridSetup:
      return {true, context.gridSnap};
    case kPrint:
    case kPrintSuspended:
    case kAddToNewJobs:
      return {context.canPrint, false};
    case kPrintSequence:
      return {context.canPrint, context.sequenceEnabled};
    case kSaveArchive:
      return {context.objectCount > 0 && context.hasCalibration, false};
    case kPrintedJobList:
    case kColourSearch:
      return {context.hasCalibration, false};
    case kProofingProfile:
      return {context.hasCalibration && context.iccSupport, false};
    case kColorAtlas:
      return {context.hasCalibration && EditionHasColorAtlas(context.edition), false};
    case kMaskCenterAcross:
    case kMaskCenterDown:
      return {context.maskEnabled && context.objectSelected, false};
    case kMaskGrid:
      return {context.maskEnabled, false};
    case kPositioningMask:
      return {context.positioningMask, false};
    case kHeadsTestDraw:
      return {context.headsTestDraw, false};
    case kHeadsCleaning:
      return {context.headsCleaning, false};
    case kDataImportKey:
      // The data import key stays disabled whatever the context says.
      return {false, false};
    default:
      return {true, false};
  }
}
