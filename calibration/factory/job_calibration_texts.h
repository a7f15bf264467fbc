#pragma once
// The texts a print job's calibration gives the print server for its queue record: the
// reasons the calibration cannot be opened for the job or cannot give it a colour
// separation, and its progress while it loads.

#include <array>
#include <string_view>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/conversion/level_tables.h"
#include "calibration/conversion/screening_matrices.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/folder/settings_head.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/queue_texts.h"

inline constexpr std::array kJobCalibrationQueueTexts{
    kCalibrationNotFoundText,
    kCfgNotFoundText,
    kNoChannelsModeText,
    kNewerVersionText,
    calibration_files::kCorruptedText,
    calibration_files::kCannotReadFileText,
    calibration_files::kDensityCorruptedText,
    calibration_files::kChannelMismatchText,
    kShortSettingsRecordText,
    colormaps::kComputeColoursText,
    kMatricesUnreadableText,
    kMatricesSizeText,
    kTooManyDropSizesText,
    legacy::kDataNotFoundText,
    legacy::kNotCompletedText,
    legacy::kKltCorruptedText,
    legacy::kTooManyDropSizesText,
};
