#pragma once
// What the main window's tests share: the application object with the queue's model and
// the main window on screen, and the answer to a modal window that a command opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"

namespace main_window_test {

// The application object, the queue's model and the main window.
struct Workstation {
  Workstation(WorkstationApp::Options appOptions, QueueViewModel::Options queueOptions)
      : app(kEditionStandard, ui, std::move(appOptions)), queueHost(app.driver()), queue(app, queueHost, queueOptions) {
    EXPECT_EQ(app.Start(), WorkstationApp::Started::kReady);
    frame = std::make_unique<MainFrame>(app, queue);
    ui.attach(frame.get());
    frame->show();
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

// Runs `answer` on the next modal window of type T once it shows (dialogs run their own
// event loop, so the answer is posted before the call that opens one). The type is told by
// dynamic_cast, since not every window declares its own meta-object.
template <typename T>
void AnswerNext(std::function<void(T*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    if (auto* modal = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start(10);
}

}  // namespace main_window_test
