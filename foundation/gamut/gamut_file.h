#pragma once
// Gamut text files. Three forms, told apart by their first line:
//   "!"         the sample-list form: ten header lines, then one line per sample
//               (device RGB and Lab); a sample gamut
//   "QVR "      version 2: keyword lines, the "RGBtoLAB table" of samples and the
//               "LABtoRGB table" of grid cells; a computed gamut
//   "Brennick"  version 3: keyword lines, the "CHANNELStoLAB table" and the
//               "LABtoCHANNELS table"; a channel gamut
// and the debug dump "SmallGamut.txt". Lines are written with CR LF and read with CR LF or
// LF; numbers are in the C form whatever the locale. Creation dates are the C library's
// ctime text ("Wed Jun 30 21:49:08 1993") in local time.
//
// The files come from outside: every count a file declares (samples per side, channels,
// grid points, the lines of its tables) is checked against its limits and against the
// file's size before anything is allocated, and a damaged file is refused with a text
// that says what is wrong.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/gamut/gamut_record.h"
#include "platform/result.h"

// Reads a gamut text file of any form into a record with its bounds, positions and, for
// a gridded file, grid axes. hullCheck is 1; rayTracing as the file says.
platform::Result<GamutRecord> ReadGamutFile(const std::string& path);

namespace gamut {

// The form WriteGamutFile chooses by kind: sample list for kinds 0 and 1, version 2 for
// kind 2, version 3 for kind 3. The file is replaced atomically.
platform::Status WriteGamutRecord(const GamutRecord& record, const std::string& path);
// The sample-list form for a record of any kind (every sample, in index order).
platform::Status WriteGamutSampleListRecord(const GamutRecord& record, const std::string& path);
// "SmallGamut.txt" in `folder`: count^3 samples spread over the cube (count >= 2).
platform::Status WriteSmallGamutRecord(const GamutRecord& record, int count, const std::string& folder);

// "Www Mmm dd hh:mm:ss yyyy" of a time in local time, without a line end, with English
// day and month names whatever the locale.
std::string CtimeText(std::int64_t time);
// The time of such a text in local time (the C library decides about daylight saving);
// nothing when it does not read as a date. An unknown month name reads as January.
std::optional<std::int64_t> ParseCtimeText(std::string_view text);

}  // namespace gamut

// 1 written. 0 for a handle that names no gamut record (1, without writing, for a profile
// slot) or when the file cannot be written (the reason goes to the debug log).
int WriteGamutFile(int handle, const std::string& path);
// The sample-list form of any gamut record: 1, or 0.
int WriteGamutSampleList(int handle, const std::string& path);
// "SmallGamut.txt" in the current folder, or in `folder`: 1; 0 for a handle that names
// no gamut record, a count below 2, or when the file cannot be written.
int WriteSmallGamut(int handle, int count, const std::string& folder = ".");
