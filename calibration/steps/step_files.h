#pragma once
// The writes every calibration step shares: a file of the calibration's folder replaced
// atomically, or the step fails with a last-error text that names the file.

#include <cstdint>
#include <span>
#include <string_view>

class KLT_CLASS;

namespace calibration_steps {

// "<folder>/<file>" replaced with the bytes (or the text, whose lines end as given); false
// with the last-error text "Cannot write file '<file>': <reason>." set.
bool SaveFolderFile(const KLT_CLASS& calibration, std::string_view file, std::span<const std::uint8_t> bytes);
bool SaveFolderText(const KLT_CLASS& calibration, std::string_view file, std::string_view text);
// Deletes "<folder>/<file>" when present; false with the last-error text set.
bool DeleteFolderFile(const KLT_CLASS& calibration, std::string_view file);

// The calibration's `parms` and, for the mixing classes, `mix_parms`.
bool SaveParms(const KLT_CLASS& calibration);
bool SaveMixParms(const KLT_CLASS& calibration);

}  // namespace calibration_steps
