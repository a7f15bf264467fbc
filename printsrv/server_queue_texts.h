#pragma once
// The status texts the print server writes into the head record of its queue, beside the
// texts of the plug-in it drives and of the composer and the calibration it loads.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"

inline constexpr std::string_view kPrintingText = "Printing...";
// One of several copies, layers or sequence repeats made together, counted from 1.
inline constexpr std::string_view kPrintingCopyText = "Printing... (<copy>/<copies>)";
inline constexpr std::string_view kCreatingPreviewText = "Creating preview ...";
inline constexpr std::string_view kPrinterNotFoundText = "Printer not found";
inline constexpr std::string_view kConnectionLostText = "Connection lost";
// The calibration could not be opened and the calibration engine gave no reason.
inline constexpr std::string_view kCalibrationDataNotFoundText = "Calibration data not found";
inline constexpr std::string_view kResolutionNotValidText = "The job's resolution is not valid";
// A row of the page could not be composed and the composer gave no reason.
inline constexpr std::string_view kLayoutNotComposedText = "The layout could not be composed";
// A job begun before whose run could not be looked up in the job log.
inline constexpr std::string_view kJobNotCheckedText = "The job cannot be checked against the job log";
// The job ended (printed or aborted) but the job log could not take its record: the job
// stays in the queue until it can.
inline constexpr std::string_view kJobNotLoggedText = "The job ended but could not be logged: <reason>";
// The job ended and its run is logged (or, for a "!" job, needs no log record), but the
// queue could not be rewritten without it: it stays at the head until it can.
inline constexpr std::string_view kJobNotDroppedText = "The job ended but could not leave the queue: <reason>";
// The operator's Delete of a job whose run must be logged first (its page had begun, or
// its ended run waits beside it) cannot be finished while the job log cannot take that run,
// or cannot be read to tell whether it holds it: the job stays at the head being deleted,
// and the first server that can log the run finishes the Delete.
inline constexpr std::string_view kDeleteNotLoggedText = "The job is deleted once its run can be logged: <reason>";
// The Delete's run is logged, but the queue could not be rewritten without the job: it
// stays at the head being deleted until it can.
inline constexpr std::string_view kDeleteNotDroppedText = "The job is deleted once it can leave the queue: <reason>";
// The place of the job's log record could not be written before the job printed.
inline constexpr std::string_view kJobLogNotReservedText = "The job is not printed: its log record cannot be written: <reason>";
// The head could not take the start of the job's run, by which the job log and a later
// server know it: the job is not printed.
inline constexpr std::string_view kQueueNotWrittenText = "The job is not printed: the queue cannot be written: <reason>";
// The record beside the job that would hold its ended run cannot be read (no permission, an
// I/O error): whether the job was printed cannot be told, so it is not printed, and that
// record is not written over, until it reads again and the operator resumes the job.
inline constexpr std::string_view kRunRecordNotReadText = "The job waits until its run record can be read: <reason>";
// The head record is one the print server will not take as it stands (a status that is
// none of a job's, a job name that fills its field or names no file in Que): the job
// waits for the operator, who deletes it, and the jobs behind it print.
inline constexpr std::string_view kHeadNotTakenText = "Cannot be printed: <reason>";
// The print server cannot take the queue for a reason no later server gets past by
// itself (its lock file cannot be opened or locked): the job waits for the operator.
inline constexpr std::string_view kQueueNotServedText = "The print server cannot serve the queue: <reason>";
// The job's settings file is gone from Que, or cannot be read or is no settings record:
// the job cannot print, and the operator decides.
inline constexpr std::string_view kSettingsFileNotFoundText = "Settings file not found! (<path>)";
inline constexpr std::string_view kSettingsFileNotReadText = "Settings file unusable: <reason>";
// The job's settings record does not fit the plug-in that names its printer.
inline constexpr std::string_view kSettingsRecordSizeText =
    "The job's settings record has <n> bytes; <plug-in file> expects <m>";

inline constexpr std::array kPrintServerQueueTexts{
    kPrintingText,          kPrintingCopyText,       kCreatingPreviewText,         kPrinterNotFoundText,
    kConnectionLostText,    kCalibrationDataNotFoundText, kResolutionNotValidText, kLayoutNotComposedText,
    kJobNotCheckedText,     kSettingsRecordSizeText, kUnusableFileNameText,             kQueueSuspendedText,
    kJobNotLoggedText,      kJobLogNotReservedText,  kJobNotDroppedText,      kQueueNotWrittenText,
    kSettingsFileNotFoundText, kSettingsFileNotReadText, kQueueNotServedText, kDeleteNotLoggedText,
    kDeleteNotDroppedText,  kRunRecordNotReadText,   kHeadNotTakenText,
};
