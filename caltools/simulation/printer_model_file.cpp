/*
 * Reads a simulated printer's parameters from a hand-written text file. ReadPrinterModelFile loads
 * the bytes of a regular file and hands them, with the file's name, to ParsePrinterModel, whose
 * Parser walks the text line by line. Each line is trimmed and split into a keyword and the rest,
 * and the rest is read into the parameters; solid and gain lines apply to the ink of the latest
 * ink line. The Parser keeps the line number for its error texts and two flags, for the paper and
 * for the current ink's solid. After the last line it checks that paper, some ink and every ink's
 * solid were given, and the first failure ends the read.
 */
#include "caltools/simulation/printer_model_file.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace simulation {
namespace {

// The upper bound of every spectrum value, matching the "0 to 200" of ReadSpectrum's error text.
constexpr float kMaxReflectance = 200.0f;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Runs of spaces and tabs separate fields, and empty fields are never produced, so " 1  2 " gives
// two fields.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// The reader's state: the parameters so far and where it is, for the error texts.
class Parser {
 public:
  // source_ is kept by reference, so the Parser must not outlive the caller's string;
  // ParsePrinterModel uses it only within the call.
  explicit Parser(const std::string& source) : source_(source) {}

  platform::Result<PrinterModelParameters> Run(std::string_view text) {
    std::istringstream in{std::string(text)};
    platform::TextLineReader reader(in);
    std::string line;
    while (reader.next(line)) {
      line_ = reader.lineNumber();
      if (std::optional<std::string> failed = Line(line)) return platform::Error{*failed};
    }
    // The reader's tooLong flag is checked once reading has stopped.
    if (reader.tooLong()) return platform::Error{source_ + " has a line too long for a printer"};
    // With line_ at 0, Where gives only the source, since the errors that follow concern the whole
    // file.
    line_ = 0;
    if (!hasPaper_) return platform::Error{source_ + " has no paper line"};
    if (parameters_.inks.empty()) return platform::Error{source_ + " has no ink"};
    // The last ink's solid is checked here because InkComplete otherwise runs only when a
    // following ink starts.
    if (std::optional<std::string> failed = InkComplete()) return platform::Error{*failed};
    return parameters_;
  }

 private:
  std::string Where() const { return source_ + (line_ > 0 ? " line " + std::to_string(line_) : std::string()); }
  std::string Fail(const std::string& reason) const { return Where() + ": " + reason; }

  std::optional<std::string> Line(std::string_view line) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') return std::nullopt;
    // find_first_of gives npos when there is no blank, so the keyword becomes the whole text and
    // the rest is empty; a bare "paper" then fails with 0 values found.
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    const std::string_view keyword = text.substr(0, end);
    const std::string_view rest = Trimmed(text.substr(end));
    if (keyword == "paper") {
      if (hasPaper_) return Fail("a second paper line");
      hasPaper_ = true;
      return ReadSpectrum(rest, parameters_.paper);
    }
    // These scalar lines may repeat, and the last value read wins, whereas paper may appear only
    // once.
    if (keyword == "yule-nielsen") return ReadNumber(rest, kMinYuleNielsen, kMaxYuleNielsen, false, parameters_.yuleNielsen);
    // Trapping refuses 0 but accepts 1, unlike the others, which accept their lowest value.
    if (keyword == "trapping") return ReadNumber(rest, 0.0, 1.0, true, parameters_.trapping);
    if (keyword == "noise") return ReadNumber(rest, 0.0, kMaxNoiseSigma, false, parameters_.noiseSigma);
    if (keyword == "drops") return ReadDrops(rest);
    if (keyword == "ink") return StartInk(rest);
    if (keyword == "solid" || keyword == "gain") {
      if (parameters_.inks.empty()) return Fail("\"" + std::string(keyword) + "\" before the first ink");
      PrinterInk& ink = parameters_.inks.back();
      // Gain may repeat for an ink, but hasSolid_ allows one solid per ink and is reset by
      // StartInk.
      if (keyword == "gain") return ReadNumber(rest, 0.0, kMaxDotGain, false, ink.gain);
      if (hasSolid_) return Fail("a second solid for \"" + ink.name + "\"");
      hasSolid_ = true;
      return ReadSpectrum(rest, ink.solid);
    }
    // The keyword is cut to 40 bytes so that a long stray line does not fill the error text.
    return Fail("unknown keyword \"" + std::string(keyword.substr(0, 40)) + "\"");
  }

  // One number from lowest to highest; above lowest only when `aboveLowest`.
  std::optional<std::string> ReadNumber(std::string_view text, double lowest, double highest, bool aboveLowest,
                                        double& out) const {
    const std::optional<double> value = platform::parseDouble(text);
    // A NaN fails every comparison and so is refused; for trapping, "0" fails because it must lie
    // above the lowest value.
    const bool inRange = value && (aboveLowest ? *value > lowest : *value >= lowest) && *value <= highest;
    if (!inRange)
      return Fail("\"" + std::string(text.substr(0, 40)) + "\" is not a number " + (aboveLowest ? "above " : "from ") +
                  platform::formatGeneral(lowest) + " to " + platform::formatGeneral(highest));
    out = *value;
    return std::nullopt;
  }

  std::optional<std::string> ReadSpectrum(std::string_view text, Spectrum& out) const {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != kSpectrumSamples)
      return Fail(std::to_string(kSpectrumSamples) + " values expected, " + std::to_string(fields.size()) + " found");
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::optional<float> value = platform::parseFloat(fields[i]);
      // The negated form also refuses NaN.
      if (!value || !(*value >= 0.0f && *value <= kMaxReflectance))
        return Fail("\"" + std::string(fields[i].substr(0, 40)) + "\" is not a reflectance from 0 to 200");
      out[i] = *value;
    }
    return std::nullopt;
  }

  std::optional<std::string> ReadDrops(std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    // Levels are numbered from 1 up to below kDropLevels, so a mode has at most kDropLevels - 1
    // sizes.
    if (fields.empty() || fields.size() >= static_cast<std::size_t>(kDropLevels))
      return Fail("1 to " + std::to_string(kDropLevels - 1) + " drop sizes expected, " +
                  std::to_string(fields.size()) + " found");
    std::vector<double> sizes;
    for (std::string_view field : fields) {
      double size = 0;
      if (std::optional<std::string> failed = ReadNumber(field, 0.0, 1.0, true, size)) return failed;
      sizes.push_back(size);
    }
    // PrinterModel::Make picks a mode by the length of its list, so two lists of one length are
    // refused; the sizes need not ascend.
    for (const std::vector<double>& mode : parameters_.dropSizes)
      if (mode.size() == sizes.size()) return Fail("a second print mode of " + std::to_string(sizes.size()) + " drops");
    parameters_.dropSizes.push_back(std::move(sizes));
    return std::nullopt;
  }

  std::optional<std::string> StartInk(std::string_view name) {
    // Starting an ink first requires the previous ink to have its solid.
    if (std::optional<std::string> failed = InkComplete()) return failed;
    // The name is the trimmed rest of the line and may hold inner spaces, as in "Light Cyan".
    if (name.empty() || name.size() > kMaxPrinterInkName)
      return Fail("an ink name of 1 to " + std::to_string(kMaxPrinterInkName) + " bytes expected");
    if (parameters_.inks.size() == kMaxPrinterInks)
      return Fail("more than " + std::to_string(kMaxPrinterInks) + " inks");
    for (const PrinterInk& ink : parameters_.inks)
      if (ink.name == name) return Fail("a second ink \"" + std::string(name) + "\"");
    // Gain defaults to 0, and the solid stays zero until its own line.
    parameters_.inks.push_back(PrinterInk{std::string(name), {}, 0.0});
    hasSolid_ = false;
    return std::nullopt;
  }

  // The ink before the next one (or the end) must have its solid.
  std::optional<std::string> InkComplete() const {
    // Having no ink is not an error here; Run checks that separately.
    if (parameters_.inks.empty() || hasSolid_) return std::nullopt;
    return Fail("the ink \"" + parameters_.inks.back().name + "\" has no solid");
  }

  const std::string& source_;
  std::size_t line_ = 0;
  PrinterModelParameters parameters_;
  bool hasPaper_ = false;
  bool hasSolid_ = false;
};

}  // namespace

platform::Result<PrinterModelParameters> ParsePrinterModel(std::string_view text, const std::string& source) {
  return Parser(source).Run(text);
}

platform::Result<PrinterModelParameters> ReadPrinterModelFile(const std::filesystem::path& file) {
  platform::Result<std::vector<std::uint8_t>> bytes = platform::ReadRegularFile(file.string(), kMaxPrinterModelFileBytes);
  if (!bytes) return platform::Error{bytes.error()};
  // The view borrows bytes' storage, which lives until the parse returns.
  return ParsePrinterModel(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), file.string());
}

}  // namespace simulation
