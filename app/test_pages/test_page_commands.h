#pragma once
// The command ids of the test pages in the main window's menus.

namespace test_page_commands {
// "Step 1: Print density test": a new calibration and its density test, by size.
inline constexpr int kDensityTestSmall = 32839;
inline constexpr int kDensityTestMedium = 32840;
inline constexpr int kDensityTestLarge = 32841;
inline constexpr int kDensityTestScan = 32884;
inline constexpr int kColourCalibrationPage = 32877;  // "Step 3: Print color calibration"
inline constexpr int kHeadOrderTest = 32779;
inline constexpr int kLinearTest = 32909;
}  // namespace test_page_commands
