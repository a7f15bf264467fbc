// Opening the ports of a simulated printer and decoding its status answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_printer_simulator.h"

namespace {

using usbport::SimulatedUsbPrinter;

// A status code the simulated printer reports, paired with the code and text QueryPrinterStatus
// should give back for it.
struct StatusCase {
  int code;
  const char* text;
};

TEST(QueryPrinterStatus, DecodesEveryStatusCode) {
  // Codes 3, 34 and 255 have no text of their own and fall to the same "Unknown status reported"
  // as any code outside the known list.
  const StatusCase cases[] = {
      {0, "Warning! Printer not ready"},
      {1, "Warning! Lever up"},
      {2, "Warning! Fabric not present"},
      {4, "Warning! Cover up"},
      {16, "Warning! Printer local"},
      {17, "Warning! Printer local (busy)"},
      {32, "Unknown status reported"},  // ready: its text is never shown
      {33, "Please wait: printer busy"},
      {35, "Please wait! Checking nozzles..."},
      {36, "Please wait! Nozzle recovering..."},
      {3, "Unknown status reported"},
      {34, "Unknown status reported"},
      {255, "Unknown status reported"},
  };
  SimulatedUsbPrinter printer;
  // Flavour A's answer carries the head count, so each query below should hand back this 4 through
  // its out parameter.
  printer.setHeadCount(4);
  UsbPort port(printer.backend());
  // The status port must be open before any query; the next test shows a query on an unopened port
  // fails with -1.
  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  for (const StatusCase& c : cases) {
    printer.setStatus(c.code);
    std::string text;
    int heads = 0;
    EXPECT_EQ(port.QueryPrinterStatus(text, &heads), c.code);
    EXPECT_EQ(text, c.text) << c.code;
    EXPECT_EQ(heads, 4);
  }
}

// Both failures give -1 and the same text, and neither writes the head count: `heads` keeps its 77
// throughout.
TEST(QueryPrinterStatus, FailsWithMinusOne) {
  SimulatedUsbPrinter printer;
  UsbPort port(printer.backend());
  std::string text;
  int heads = 77;

  // The status port is not open yet.
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), -1);
  EXPECT_EQ(text, "Unable to get printer status");

  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  // The port is open now, but the simulator refuses the request itself.
  printer.setStatusQueryFails(true);
  text.clear();
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), -1);
  EXPECT_EQ(text, "Unable to get printer status");
  EXPECT_EQ(heads, 77);

  // The answer ends the port's business for one query; the port stays usable.
  printer.setStatusQueryFails(false);
  // No head count was set on this simulator, so the working query reports 8.
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), 32);
  EXPECT_EQ(heads, 8);
}

// A printer reached through the standard USB printer class cannot answer the vendor
// request; its port status says whether it can print, and the head count stays unknown.
TEST(QueryPrinterStatus, ThePortStatusStandsInForTheVendorRequest) {
  // The port status bits map to a code: Selected and NoError give ready (32), adding PaperEmpty
  // gives 2, NoError alone gives 16, and Selected alone gives 0.
  struct Case {
    std::uint8_t bits;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {usbport::kPortSelected | usbport::kPortNoError, 32, "Unknown status reported"},
      {usbport::kPortSelected | usbport::kPortNoError | usbport::kPortPaperEmpty, 2, "Warning! Fabric not present"},
      {usbport::kPortNoError, 16, "Warning! Printer local"},
      {usbport::kPortSelected, 0, "Warning! Printer not ready"},
  };
  SimulatedUsbPrinter printer;
  printer.setVendorStatusAvailable(false);
  UsbPort port(printer.backend());
  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  for (const Case& c : cases) {
    printer.setPortStatus(c.bits);
    std::string text;
    int heads = 0;
    // Cast so a failure prints the bits as a number rather than as a raw byte.
    EXPECT_EQ(port.QueryPrinterStatus(text, &heads), c.code) << int(c.bits);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(heads, 0);
  }
}

// Flavour C asks its own request and its answer carries no head count.
TEST(QueryPrinterStatus, UsesTheFlavourOfTheLastOpenedPort) {
  SimulatedUsbPrinter printer;
  printer.setHeadCount(4);
  UsbPort port(printer.backend());
  std::string text;
  int heads = 8;

  // Under flavour C the answer leaves `heads` at its 8; reopened as flavour A the same printer
  // then writes 4.
  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::C), 1);
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), 32);
  EXPECT_EQ(heads, 8);
  port.CloseStatusPort();
  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), 32);
  EXPECT_EQ(heads, 4);

  // The simulator records the flavour of each status request, in order, showing the reopened port
  // changed requests.
  EXPECT_EQ(printer.statusQueries(), (std::vector<UsbFlavour>{UsbFlavour::C, UsbFlavour::A}));
}

// The expected outcome of opening each port in turn; a code of 0 with a null text means no error
// is reported.
struct OpenCase {
  const char* name;
  bool connected;
  bool dataOpens;
  bool statusOpens;
  int dataCode;  // 0: opens
  const char* dataText;
  int statusCode;
  const char* statusText;
};

TEST(OpenPorts, ReportTheLayersErrors) {
  const OpenCase cases[] = {
      {"NoPrinterConnected", false, true, true, 2, "Printer not found!", 2, "Printer not found!"},
      {"DataPortRefuses", true, false, true, 1, "Cannot open data port", 0, nullptr},
      {"StatusPortRefuses", true, true, false, 0, nullptr, 1, "Cannot open status port"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedUsbPrinter printer;
    printer.setConnected(c.connected);
    printer.setDataPortOpens(c.dataOpens);
    printer.setStatusPortOpens(c.statusOpens);
    // Both flavours must give the same errors; each pass takes a fresh port on the same simulated
    // printer.
    for (UsbFlavour flavour : {UsbFlavour::A, UsbFlavour::C}) {
      UsbPort port(printer.backend());
      std::string text;
      // Open calls return 1 on success and 0 on failure.
      EXPECT_EQ(port.OpenDataPort(flavour), c.dataCode == 0 ? 1 : 0);
      EXPECT_EQ(port.GetUsbError(text), c.dataCode);
      EXPECT_EQ(text, c.dataText ? c.dataText : "");
      EXPECT_EQ(port.OpenStatusPort(flavour), c.statusCode == 0 ? 1 : 0);
      // A status port that opens leaves the data port's error in place; for example, in
      // DataPortRefuses the status open succeeds, yet the error still reads 1, "Cannot open data
      // port".
      EXPECT_EQ(port.GetUsbError(text), c.statusCode ? c.statusCode : c.dataCode);
      EXPECT_EQ(text, c.statusText ? c.statusText : c.dataText ? c.dataText : "");
    }
  }
}

// The last error stays when a later call succeeds.
TEST(OpenPorts, LastErrorStaysUntilTheNextError) {
  SimulatedUsbPrinter printer;
  printer.setConnected(false);
  UsbPort port(printer.backend());
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 0);
  printer.setConnected(true);
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  std::string text;
  // The second open succeeded, yet the error of the first is still reported.
  EXPECT_EQ(port.GetUsbError(text), kUsbPrinterNotFound);
  EXPECT_EQ(text, "Printer not found!");
}

TEST(OpenPorts, DataPortSendsTheFlavoursRequests) {
  auto requests = [](UsbFlavour flavour) {
    SimulatedUsbPrinter printer;
    UsbPort port(printer.backend());
    EXPECT_EQ(port.OpenDataPort(flavour), 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    // Keeps each control request's number and its input value, in the order the port sent them.
    for (const usbport::UsbControlRequest& control : printer.controls()) sent.emplace_back(control.request, control.input);
    return sent;
  };
  using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Flavour A sends a single request; flavour C sends two, and their order is part of the check.
  EXPECT_EQ(requests(UsbFlavour::A), (Sent{{0x22200C, 30000}}));
  EXPECT_EQ(requests(UsbFlavour::C), (Sent{{0x1A8004, 0}, {0x1A8000, 1}}));
}

}  // namespace
