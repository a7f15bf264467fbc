#pragma once
// The texts the plug-in writes into the job's queue record while it hands the job to the
// network job receiver (jobnetd), and the reasons it gives the print server for a page the
// receiver did not take, beside the checks every plug-in shares
// (drivers/shared/plugin_queue_texts.h).

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"
#include "foundation/records/status_text_pieces.h"

namespace cobalt {

// The receiver cannot be reached; the job waits with status 4.
inline constexpr std::string_view kNotRunningText = "VX network server not running";
inline constexpr std::string_view kNoDestinationText = "VX network server not running: no destination folder";
inline constexpr std::string_view kHostNotFoundText = "Host not found";
// The receiver of this computer could not be started.
inline constexpr std::string_view kCannotStartText = "Cannot start <program folder>/jobnetd: <reason>";
// The receiver took the connection but has not answered yet: it serves another sender's
// job first. The job waits with status 4 on that connection.
inline constexpr std::string_view kWaitingForReceiverText = "Waiting for the network receiver";
// The receiver was reached but did not take the job; the job is suspended. Either the
// connection ended before the receiver answered (it was reset or closed, or the receiver's
// host went away), or the receiver refused the job for the reason given.
inline constexpr std::string_view kCommunicationText = "Communication error";
inline constexpr std::string_view kNotRecognizedText = "Connection not recognized";
inline constexpr std::string_view kNoSpaceText = "Insufficient space on disk";
inline constexpr std::string_view kCannotOpenFilesText = "Error during files opening";
inline constexpr std::string_view kGenericErrorText = "Generic error";
// The receiver answered with none of the answers above (a receiver of another version);
// the job is suspended.
inline constexpr std::string_view kUnknownAnswerText = "The receiver gave an answer the plug-in does not know";
// The receiver took the job but not all of it; the job ends "Aborted". It broke the
// connection off (it gave the job up, or was stopped) or closed it before it had read the
// last lines.
inline constexpr std::string_view kJobNotTakenText = "The receiver did not take the whole job";
// It did not close the connection within the send time-out after the last line.
inline constexpr std::string_view kJobNotConfirmedText = "The receiver did not confirm the job";

inline constexpr std::array kCobaltQueueTexts{
    kNotRunningText,    kNoDestinationText, kHostNotFoundText,    kCannotStartText,   kWaitingForReceiverText,
    kCommunicationText, kNotRecognizedText, kNoSpaceText,         kCannotOpenFilesText, kGenericErrorText,
    kUnknownAnswerText, kJobNotTakenText,   kJobNotConfirmedText,
};

// The patterns of the texts above, so that the program folder fits the record as one path.
inline constexpr QueueTextTable kCobaltStatusTextTables[] = {{"cobalt", kCobaltQueueTexts}};
inline constexpr StatusTextPatterns kCobaltStatusTextPatterns{kCobaltStatusTextTables, {}};

}  // namespace cobalt
