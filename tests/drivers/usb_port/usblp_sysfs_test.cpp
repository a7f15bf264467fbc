// Finding a printer's usblp node in a folder laid out like /sys and /dev, and opening it
// through the usblp backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "drivers/usb_port/usblp_sysfs.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct FakePrinter {
  int node;              // lp<node>
  std::string deviceId;  // the interface's ieee1284_id; none when empty
  std::string product;   // the USB device's product name; none when empty
};

// A sysfs tree as the kernel lays it out: the class entry's "device" is a link to the USB
// interface, whose parent folder is the USB device.
class FakeSysfs {
 public:
  usbport::UsbSysfsRoots roots() const { return {folder_.path() / "sys", folder_.path() / "dev"}; }

  void add(const FakePrinter& printer) {
    std::string bus = "1-" + std::to_string(printer.node);
    std::string device = "sys/devices/pci0000:00/usb1/" + bus;
    std::string interface = device + "/" + bus + ":1.0";
    folder_.makeFolder(interface);
    if (!printer.deviceId.empty()) folder_.writeFile(interface + "/ieee1284_id", printer.deviceId + "\n");
    if (!printer.product.empty()) folder_.writeFile(device + "/product", printer.product + "\n");
    fs::path entry = folder_.makeFolder("sys/class/usbmisc/lp" + std::to_string(printer.node));
    fs::create_directory_symlink("../../../devices/pci0000:00/usb1/" + bus + "/" + bus + ":1.0", entry / "device");
  }

  // The device node, here a plain file the data port writes into.
  fs::path makeNode(int node) const { return folder_.writeFile("dev/usb/lp" + std::to_string(node), ""); }

  const fs::path& path() const { return folder_.path(); }

 private:
  test_support::ScratchFolder folder_;
};

struct FindCase {
  const char* name;
  std::vector<FakePrinter> printers;
  UsbFlavour flavour;
  std::optional<int> expectedNode;
};

class FindUsbInterfaceTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindUsbInterfaceTest, FindsTheFirstPrinterOfTheFlavour) {
  const FindCase& c = GetParam();
  FakeSysfs sysfs;
  for (const FakePrinter& printer : c.printers) sysfs.add(printer);

  std::optional<std::string> node = FindUsbInterface(sysfs.roots(), c.flavour);
  if (!c.expectedNode) {
    EXPECT_FALSE(node) << *node;
  } else {
    ASSERT_TRUE(node);
    EXPECT_EQ(*node, (sysfs.path() / "dev/usb" / ("lp" + std::to_string(*c.expectedNode))).string());
  }
}

const std::string kJv33 = "MFG:MIMAKI;MDL:JV33-160;CMD:MRL;";
const std::string kJv5 = "MFG:MIMAKI;MDL:JV5-320S;";
const std::string kJv3 = "MFG:MIMAKI;MDL:JV3-130.4C;";
const std::string kLaser = "MFG:Hewlett-Packard;MDL:HP LaserJet 1020;";

INSTANTIATE_TEST_SUITE_P(
    Sysfs, FindUsbInterfaceTest,
    testing::Values(
        FindCase{"NoUsbPrinterAtAll", {}, UsbFlavour::A, std::nullopt},
        FindCase{"OtherMakersOnly", {{0, kLaser, "LaserJet 1020"}}, UsbFlavour::A, std::nullopt},
        FindCase{"SkipsOtherPrinters", {{0, kLaser, ""}, {1, kJv33, ""}}, UsbFlavour::A, 1},
        // lp10 sorts before lp2 as text; the node number decides.
        FindCase{"LowestNodeNumberFirst", {{10, kJv33, ""}, {2, kJv5, ""}}, UsbFlavour::A, 2},
        FindCase{"Jv33IsNotJv3", {{0, kJv33, ""}}, UsbFlavour::C, std::nullopt},
        FindCase{"Jv3IsFlavourC", {{0, kJv33, ""}, {1, kJv3, ""}}, UsbFlavour::C, 1},
        FindCase{"ProductNameWithoutDeviceId", {{3, "", "Mimaki Tx2-1600"}}, UsbFlavour::C, 3},
        FindCase{"DeviceIdBeforeProductName", {{3, kJv33, "Tx2-1600"}}, UsbFlavour::C, std::nullopt},
        FindCase{"LongKeysAnyCase", {{0, "manufacturer:MS;model: Flat33-160.4C ;", ""}}, UsbFlavour::A, 0},
        FindCase{"NoModelAnywhere", {{0, "MFG:MIMAKI;CMD:MRL;", ""}}, UsbFlavour::A, std::nullopt}),
    [](const testing::TestParamInfo<FindCase>& param) { return std::string(param.param.name); });

TEST(FindUsbInterface, IgnoresEntriesThatAreNoPrinterNodes) {
  FakeSysfs sysfs;
  sysfs.add({4, kJv5, ""});
  fs::create_directories(sysfs.path() / "sys/class/usbmisc/hiddev0");
  fs::create_directories(sysfs.path() / "sys/class/usbmisc/lpx");

  std::optional<std::string> node = FindUsbInterface(sysfs.roots(), UsbFlavour::A);
  ASSERT_TRUE(node);
  EXPECT_EQ(fs::path(*node).filename(), "lp4");
}

// The usblp backend behind a port: a found node opens and takes the data; a missing node
// or printer gives the layer's errors; the vendor status request cannot be answered.
TEST(UsblpPort, WritesToTheFoundNodeAndReportsTheErrors) {
  FakeSysfs sysfs;
  sysfs.add({0, kLaser, ""});
  sysfs.add({1, kJv33, ""});
  UsbPort port(usbport::usbPortBackendFor("USB", sysfs.roots()));
  std::string text;

  // Found in sysfs, but udev made no node.
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPortOpenFailed);
  EXPECT_EQ(text, "Cannot open data port");
  EXPECT_EQ(port.OpenStatusPort(UsbFlavour::A), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPortOpenFailed);
  EXPECT_EQ(text, "Cannot open status port");

  // A JV33 is flavour A only.
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::C), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPrinterNotFound);
  EXPECT_EQ(text, "Printer not found!");

  fs::path node = sysfs.makeNode(1);
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  const std::string job = "\x1b" "job bytes";
  ASSERT_EQ(port.WriteData(reinterpret_cast<const std::uint8_t*>(job.data()), job.size()), 1);
  EXPECT_EQ(port.CompleteWrite(), 1);
  port.CloseDataPort();
  std::ifstream in(node, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), job);

  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  int heads = 99;
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), -1);
  EXPECT_EQ(text, "Unable to get printer status");
  EXPECT_EQ(heads, 99);
}

}  // namespace
