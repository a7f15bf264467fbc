#pragma once
// <data>/QueImagesTemp holds the pictures the hot folder took in for printing. They are
// needed until the print server has loaded them, so when the workstation ends it deletes
// only those that no job still waiting in the queue folder names.

#include <string>

#include "platform/result.h"

// <data>/QueImagesTemp.
std::string TemporaryImagesFolder(const std::string& dataFolder);

// Deletes every plain file of the folder (sub-folders stay) whose name no layout file of
// <data>/Que or <data>/Que/NewJobsToPrint contains. When a layout file there cannot be
// read, no image is deleted, as it might be one of its. Returns how many were deleted; an
// error names the first file or layout that could not be handled.
platform::Result<int> EmptyTemporaryImages(const std::string& dataFolder);
