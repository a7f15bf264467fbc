// Gamut files: the input is a gamut text file of any form. A gamut read is written in the
// form its kind calls for and in the sample-list form; both read back, and the first,
// read and written again, gives the same text.

#include <string>

#include "foundation/gamut/gamut_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

GamutRecord readBack(const std::string& path, std::string_view what) {
  platform::Result<GamutRecord> record = ReadGamutFile(path);
  if (!record) fuzz::fail(std::string(what) + " cannot be read back: " + record.error());
  return std::move(record).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("gamut", std::span(data, size));
  platform::Result<GamutRecord> record = ReadGamutFile(path);
  if (!record) return 0;

  const std::string sampleList = (fuzz::privateFolder() / "sample_list").string();
  fuzz::expect(bool(gamut::WriteGamutSampleListRecord(*record, sampleList)), "a gamut cannot be written as samples");
  readBack(sampleList, "a gamut written as samples");

  const std::string first = (fuzz::privateFolder() / "first").string();
  const std::string second = (fuzz::privateFolder() / "second").string();
  fuzz::expect(bool(gamut::WriteGamutRecord(*record, first)), "a gamut that was read cannot be written");
  const GamutRecord again = readBack(first, "a written gamut");
  fuzz::expect(again.kind == record->kind || record->kind == kSampleGamut, "a written gamut changed its kind");
  fuzz::expect(bool(gamut::WriteGamutRecord(again, second)), "a gamut read back cannot be written");
  fuzz::expect(fuzz::readFile(first) == fuzz::readFile(second), "a gamut read back is written as another text");
  return 0;
}
