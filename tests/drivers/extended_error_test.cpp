// A plug-in's error text reaches the print server through a buffer the size of the queue
// record's status text: a long reason is made to fit there as the server's own are, so
// the fault still shows, rather than being cut off at the end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/shared/entry_status.h"

namespace {

TEST(ExtendedError, ALongReasonIsFittedToTheHostsBufferAndKeepsItsFault) {
  const std::string longPath = "/var/spool/tessaro/printers/mimaki-jv5-160s-on-the-second-floor/usb-port-0003";
  const struct {
    const char* name;
    std::string error;
    int bufferSize;
    std::string expected;
  } cases[] = {
      {"short", "Data clear from printer", 80, "Data clear from printer"},
      {"small buffer", "Data clear from printer", 5, "Data"},
      {"a long one the buffer holds", "Cannot open " + longPath + ": Device or resource busy", 4096,
       "Cannot open " + longPath + ": Device or resource busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char text[4096];
    std::memset(text, 'x', sizeof text);
    driver_shared::CopyExtendedError(c.error, text, c.bufferSize);
    EXPECT_EQ(std::string(text), c.expected);
  }
  // A long one loses the middle of its path, not its fault.
  char text[80];
  driver_shared::CopyExtendedError("Cannot open " + longPath + ": Device or resource busy", text, sizeof text);
  const std::string shown(text);
  EXPECT_TRUE(shown.starts_with("Cannot open /var/spool/")) << shown;
  EXPECT_TRUE(shown.ends_with(": Device or resource busy")) << shown;
  driver_shared::CopyExtendedError("anything", nullptr, 80);  // no buffer: nothing written
}

}  // namespace
