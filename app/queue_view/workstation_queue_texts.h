#pragma once
// The texts the workstation writes into a queue record: the queue view while it asks the
// print server to stop a job, and a job queued suspended.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

inline constexpr std::string_view kDeletingText = "Deleting...";
inline constexpr std::string_view kSuspendingText = "Suspending...";
inline constexpr std::string_view kSuspendedText = kQueueSuspendedText;

inline constexpr std::array kWorkstationQueueTexts{kDeletingText, kSuspendingText, kSuspendedText};
