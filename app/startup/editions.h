#pragma once
// Editions: the variants of the workstation's user interface, chosen once at start-up
// from the program's name and the command line. The edition decides the main window's
// arrangement, menu, toolbar and status bar, the template of the properties form, and
// which commands are offered.

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kEditionStandard = 0;
inline constexpr int kEditionWz = 1;    // "-wz"
inline constexpr int kEditionRb = 2;    // "-rb"
inline constexpr int kEditionPj = 3;    // "-pj"
inline constexpr int kEditionGn = 4;    // "-gn", or the program named TessaroGN
inline constexpr int kEditionHvn = 6;   // "-hvn"

// The program name that selects edition 4, compared without regard to case and without
// the name's extension.
inline constexpr std::string_view kGnProgramName = "TessaroGN";

// The edition of a command line (argv[0] first). The switches "-wz", "-rb", "-pj", "-gn"
// and "-hvn" may stand anywhere among the arguments; the first of them in that order
// that is present wins, and a switch wins over the program name. A switch counts only as
// a whole argument, so a file name that contains one selects nothing.
int SelectEdition(const std::vector<std::string>& arguments);

// The dialog template of the properties form for the edition.
int PropertiesFormTemplate(int edition);
