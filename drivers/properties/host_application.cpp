#include "drivers/properties/host_application.h"

#include <QApplication>

bool HostShowsDialogs() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
