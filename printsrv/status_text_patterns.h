#pragma once
// The patterns the print server's status texts and their reasons are filled from: with
// them a text too long for the record is fitted knowing which of its parts are file names
// and paths, blanks and all.

#include "calibration/factory/job_calibration_texts.h"
#include "calibration/folder/calibration_files.h"
#include "foundation/records/status_text_pieces.h"
#include "platform/pxf/colourway_file.h"
#include "platform/regular_file.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_temp_file.h"
#include "printsrv/server_queue_texts.h"

inline constexpr QueueTextTable kServerStatusTextTables[] = {
    {"print server", kPrintServerQueueTexts},
    {"composer", composer::kComposerQueueTexts},
    {"job calibration", kJobCalibrationQueueTexts},
};
// The files' own reasons come before the scratch files': where a scratch file's reason reads
// as a file's ("cannot read <path>: ..."), the file's is taken, whose system reason holds no names.
inline constexpr QueueTextTable kServerStatusReasonTables[] = {
    {"regular files", platform::kRegularFileReasons},
    {"colourway files", platform::pxf::kColourwayFileReasons},
    {"calibration files", calibration_files::kFileReasons},
    {"image scratch files", composer::kScratchFileReasons},
};
inline constexpr StatusTextPatterns kServerStatusTextPatterns{kServerStatusTextTables, kServerStatusReasonTables};
