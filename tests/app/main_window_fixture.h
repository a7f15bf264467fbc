#pragma once
// The main window as its tests open it: the application object with the queue's model and
// the main window on screen.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"

namespace main_window_test {

// The application object, the queue's model and the main window of one edition, started
// and shown; the window is exposed before the test drives it.
struct Workstation {
  Workstation(WorkstationApp::Options appOptions, QueueViewModel::Options queueOptions, int edition = kEditionStandard)
      : app(edition, ui, std::move(appOptions)), queueHost(app.driver()), queue(app, queueHost, queueOptions) {
    EXPECT_EQ(app.Start(), WorkstationApp::Started::kReady);
    frame = std::make_unique<MainFrame>(app, queue);
    ui.attach(frame.get());
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  ~Workstation() {
    ui.attach(nullptr);
    frame.reset();
  }

  WorkstationUi ui;
  WorkstationApp app;
  PrinterQueueViewHost queueHost;
  QueueViewModel queue;
  std::unique_ptr<MainFrame> frame;
};

}  // namespace main_window_test
