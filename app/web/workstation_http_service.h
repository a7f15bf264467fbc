#pragma once
// The workstation's one web job-list service, shared by the main window (which starts it
// when "MainFrame\HTTP_service_autostart" is set) and the service dialog. It is made on
// first use from the environment: the program, data and documents folders and the
// settings store, whose "Settings\HTTP_port" may move it off port 51482.

#include <string>

#include "app/web/http_service.h"

namespace web {

HttpService& WorkstationHttpService();

}  // namespace web
