#pragma once
// Named guide sets: the current guide lines stored as a text file
// <data>/guidelines/<name>.gui, loaded at start, saved at exit and chosen in the guide
// set manager.
//
// The file is keyword lines ("name=", "num=", "flags=", then per line a block from "*<n>"
// to "@@@" with "pos_x=", "pos_y=", "type=", "snap=", "unit="). Positions have two
// decimals in the C form whatever the user's locale.

#include <istream>
#include <string>

#include "layout/guide_state.h"
#include "platform/settings_store.h"

// The file's text for `state` (CR LF line ends).
std::string FormatGuideSet(const GuideState& state);

// Reads a set file over `state`: only what the file holds changes. The line count is the
// file's "num" (held to 0..50) whatever number of blocks follows; blocks past the 50th are
// ignored; the name loses only its line end and is cut to 31 bytes.
void ReadGuideSet(std::istream& in, GuideState& state);

// Writes the current set as <data>/guidelines/<name>.gui, replacing the file as a whole;
// an empty name becomes "Default" first. False, writing nothing, for a set without lines,
// a name that is no plain file name, or a failed write.
bool SaveGuideLineSet(GuideState& state, const std::string& dataFolder);

// Reads <data>/guidelines/<name>.gui over the state; a missing file changes nothing.
void LoadGuideLineSet(GuideState& state, const std::string& dataFolder, const std::string& name);

// Reads a set file chosen anywhere ("Open ..."); the set takes the file's name without
// its extension, so the next save writes it into the guidelines folder. False when the
// file cannot be opened (nothing changes then).
bool OpenGuideSetFile(GuideState& state, const std::string& path);

// Empties the set (Reset and Delete of the manager). The snap distance stays, so objects
// snap again to the next guides, and no line is selected.
void ClearGuideSet(GuideState& state);

// Start: the set `lastName` (the setting LastGuideLine), or, when the old binary value
// GuideLines is still stored, the lines it holds under that name (the value is then
// deleted, and the lines reach a set file at the next save).
void StartGuideSet(GuideState& state, const std::string& lastName, platform::SettingsStore& settings,
                   const std::string& dataFolder);

// Exit: saves the set under its name and returns the name to remember as LastGuideLine
// (empty when the set has no lines). A failed save is silent here.
std::string FinishGuideSet(GuideState& state, const std::string& dataFolder);
