#pragma once
// The status texts the programs and plug-ins write into a job's queue record. Each
// program, plug-in and port layer keeps the texts it writes in one table beside its code,
// so that the operator's manual can be held to explain every one of them.
//
// A text with parts that vary is written as a pattern: each part is a placeholder in angle
// brackets, "<file>: picture row <n> is damaged", filled in order by FillQueueText. A
// placeholder names what it stands for, as the manual says it.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_pattern.h"

// The texts one program, plug-in or port layer writes.
struct QueueTextTable {
  std::string_view writer;  // who writes them, for a reader of a failed check
  std::span<const std::string_view> texts;
};

// Texts a writer makes by filling the <reason> of one of its patterns with a reason of
// another layer that the manual explains one by one, each with a remedy of its own
// ("<file> cannot be read: <n> pixels wide; ..."): as the manual names them, each is the
// pattern with its <reason> replaced by one of `reasons`, its other placeholders kept.
struct QueueReasonTable {
  std::string_view writer;
  std::string_view pattern;
  std::span<const std::string_view> reasons;
};

// `pattern` with its placeholders replaced, in order, by `parts`, as every text pattern is
// filled (platform/text_pattern.h): a placeholder without a part stays as written; parts
// beyond the placeholders are left out.
inline std::string FillQueueText(std::string_view pattern, std::initializer_list<std::string_view> parts) {
  return platform::fillTextPattern(pattern, parts);
}

// Every writer of a suspended record, the workstation and the print server, shows this.
inline constexpr std::string_view kQueueSuspendedText = "Suspended";
// A job or printer name that cannot name the queue's files (<what>: "job" or "printer").
inline constexpr std::string_view kUnusableFileNameText = "the <what> name \"<name>\" cannot be used as a file name";

// Whether a placeholder stands for a file name or a path: <file>, <path>, <folder>,
// <pattern>, <calibration> (the name of its folder), or a kind of them ("<colourway file>",
// "<program folder>"). The status text fitter keeps the part of such a placeholder as one
// piece, whatever it holds.
bool IsNamePlaceholder(std::string_view placeholder);
// The placeholder whose part is a text of its own, itself filled from a pattern.
inline constexpr std::string_view kReasonPlaceholder = "reason";
