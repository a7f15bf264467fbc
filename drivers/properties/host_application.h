#pragma once
// Plug-ins show their dialogs on the host's QApplication and never create one. The print
// server loads the same plug-ins without a user interface; there a dialog cannot be shown.

// Whether the host runs a QApplication, so that a plug-in may show a dialog.
bool HostShowsDialogs();
