#pragma once
// The measuring-instrument layer: one spectrophotometer at a time, driven through flat
// functions around one process-wide state (caltools/instrument_state.h). The functions keep
// the integers of the workstation's interface: nonzero means done unless said otherwise.
//
// A reading fills 16 floats, the spectrum at 400, 420, ..., 700 nm in percent; its XYZ,
// Lab and xyY stay in the layer for the getters. Every wait on the instrument is bounded:
// the loops that repeat a command until the instrument answers end with 0 after
// `SpectroReplyLimitMs` (DWORD under SOFTWARE\QVR, default 60000).
//
// All functions belong to the user-interface thread.

namespace caltools {

// Capability and wanted-mode bits.
inline constexpr int kSpectroSpot = 1;
inline constexpr int kSpectroEmission = 2;
inline constexpr int kSpectroTable = 4;
inline constexpr int kSpectroStrip = 8;

inline constexpr int kSpectroNameSize = 40;
inline constexpr char kSpectroNotInstalled[] = "Spectrophotometer not installed";

// --- Settings and models ------------------------------------------------------------

// SpectroName (cut to 39 bytes and a zero) and SpectroPort under the user's SOFTWARE\QVR;
// both outputs are cleared first. 1 when a port is set, else 0.
int ReadSpectroSettings(char name[kSpectroNameSize], int* port);
// Stores the name (null: an empty text) and the port; 1, or 0 when the store refused.
int WriteSpectroSettings(const char* name, int port);
// The eight model names in table order, ended by a null entry. The array is the layer's
// and is refilled by every call.
const char* const* ListSpectroModels();
// The capability mask of the model named exactly so (case counts); 0 for any other text.
int GetSpectroCaps(const char* name);

// --- Opening, calibration and reading -------------------------------------------------

// Opens the named model on COM<port> (1..4) for the wanted mode bits: the open marker
// (nonzero), or 0. While an instrument is open, returns its marker and does nothing else.
int OpenSpectro(const char* name, int port, int mode);
// 1 when a serial port was closed, else 0. Keeps the counters, the clock and the last
// reading for the next open.
int CloseSpectro();

void SetSpectroReadingsPerCalibration(int readings);
int NeedsSpectroZeroCalibration();
int ZeroCalibrateSpectro();
// 1 when no readings are left or more than 1800 s passed since the last white calibration.
int NeedsSpectroCalibration();
int CalibrateSpectro();
int SetSpectroScanMode(int patchesPerLine);
// Takes one reading when the instrument has one: 1 (0 when there is none). `out` may be
// null; the getters see the reading either way.
int MeasureSpectro(float* out);
int TriggerSpectroMeasurement();
int TakeSpectroError();

// --- The last reading ---------------------------------------------------------------------

void GetSpectroLab(float* L, float* a, float* b);
void GetSpectroXYZ(float* X, float* Y, float* Z);
void GetSpectroxyY(float* x, float* y, float* Y);
// Linear RGB of the last XYZ by the instrument's fixed matrix, each 0..255.
void GetSpectroRGB(int* R, int* G, int* B);
// The 36 raw values of the last emission reading of a library instrument: 1, else 0.
int GetSpectroRawSpectrum(float out[36]);

// --- White correction of emission readings -------------------------------------------------

// Takes a reading and keeps its Y, x, y, L, a, b as the white (also when no reading came);
// the reading's result.
int CaptureSpectroWhite();
// 1; switching on with a white whose Y or L is not above 0 leaves correction off and
// returns 0.
int SetSpectroWhiteCorrection(int on);

// --- Scanning table of the SpectroScan (0 unless that model is open and answers) -----------

int SetSpectroTableMode(int on);
int SetSpectroTableOption(int flag);
int SpectroTableCommand0(int a, int b, int c);
int SpectroTableCommand5(int n, int* first, int* second);
int SpectroTableCommand20();
int SpectroTableCommand21(int* first, int* second);
int SpectroTableCommand34();
int SpectroTableCommand35();

}  // namespace caltools
