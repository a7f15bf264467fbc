// The port dialog's logic: what it stores after OK and after Cancel, and a host cut to
// what the 64-byte port settings hold.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drivers/dune_driver/port_setup.h"
#include "drivers/dune_driver/printer_address.h"

namespace {

TEST(DunePortSetup, StoresTheEditedHostAndKeepsItOnCancel) {
  constexpr char kModel[] = "MS ZoRur";
  struct Case {
    const char* stored;
    std::optional<std::string> answer;  // nothing: Cancel
    std::string expected;
  };
  const Case cases[] = {
      {"", std::string("192.168.0.30"), "192.168.0.30"},
      {"zorur.local", std::nullopt, "zorur.local"},
      {"zorur.local", std::string(""), ""},
      {"", std::string(100, 'h'), std::string(63, 'h')},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dune::StorePrinterHost(kModel, c.stored));
    std::string shown = "-";
    EXPECT_EQ(dune::RunPortSetup(kModel,
                                 [&](const std::string& stored) {
                                   shown = stored;
                                   return c.answer;
                                 }),
              0);
    EXPECT_EQ(shown, c.stored);
    EXPECT_EQ(dune::ReadPrinterHost(kModel), c.expected);
    EXPECT_EQ(dune::ReadPrinterAddress(kModel).statusPort, 9101);
    EXPECT_EQ(dune::ReadPrinterAddress(kModel).dataPort, 9100);
  }
  // A name cut inside a multi-byte character keeps whole characters.
  EXPECT_EQ(dune::EditedHost(std::string(62, 'a') + "\xC3\xA9"), std::string(62, 'a'));
}

}  // namespace
