#pragma once
// The patterns the print server's status texts and their reasons are filled from: with
// them a text too long for the record is fitted knowing which of its parts are file names
// and paths, blanks and all.

#include "calibration/factory/job_calibration_texts.h"
#include "foundation/records/status_text_pieces.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_temp_file.h"
#include "printsrv/server_queue_texts.h"

inline constexpr QueueTextTable kServerStatusTextTables[] = {
    {"print server", kPrintServerQueueTexts},
    {"composer", composer::kComposerQueueTexts},
    {"job calibration", kJobCalibrationQueueTexts},
};
inline constexpr QueueTextTable kServerStatusReasonTables[] = {
    {"image scratch files", composer::kScratchFileReasons},
};
inline constexpr StatusTextPatterns kServerStatusTextPatterns{kServerStatusTextTables, kServerStatusReasonTables};
