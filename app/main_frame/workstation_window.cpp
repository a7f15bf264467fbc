#include "app/main_frame/workstation_window.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "app/history/history_commands.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/splash/splash_window.h"
#include "app/startup/add_job.h"
#include "app/startup/serial_trigger.h"
#include "app/startup/workstation_app.h"
#include "caltools/text/freetype_text_measurer.h"
#include "foundation/log/debug_log.h"
#include "layout/layout_command_state.h"
#include "platform/display_environment.h"
#include "platform/known_folders.h"
#include "platform/tone_player.h"

namespace {

void Tell(std::string_view text) {
  const std::string line(text);
  LogPrintf("%s\r\n", line.c_str());
  std::fprintf(stderr, "Tessaro: %s\n", line.c_str());
}

// The toolkit ends the process when its display does not open; before it does, the
// workstation says why (when there is something to say) and ends with its own code.
QtMessageHandler gPreviousHandler = nullptr;
int gStartFailureCode = kExitNoDisplay;
bool gTellStartFailure = true;
void OnMessageWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    if (gTellStartFailure) Tell(std::string(kNoDisplayText) + " (" + message.toStdString() + ")");
    std::_Exit(gStartFailureCode);
  }
  if (gPreviousHandler != nullptr) {
    gPreviousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// The argument vector the toolkit keeps for the life of the application.
class ApplicationArguments {
 public:
  explicit ApplicationArguments(const std::vector<std::string>& arguments) : strings_(arguments) {
    for (std::string& argument : strings_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(strings_.size());
  }
  int& count() { return count_; }
  char** vector() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

// The application, made while its start-up failures are caught: a display that does not
// open ends the process with `failureCode`, telling why when `tell` is set.
std::unique_ptr<QApplication> MakeApplication(ApplicationArguments& arguments, int failureCode, bool tell) {
  gStartFailureCode = failureCode;
  gTellStartFailure = tell;
  gPreviousHandler = qInstallMessageHandler(OnMessageWhileStarting);
  auto application = std::make_unique<QApplication>(arguments.count(), arguments.vector());
  qInstallMessageHandler(gPreviousHandler);
  return application;
}

// Turns the end signals into a call on the user-interface thread: the handler only writes
// a byte into a socket that the event loop watches.
int gSignalSocket = -1;
void OnEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(gSignalSocket, &byte, 1);
}

class EndSignals {
 public:
  explicit EndSignals(std::function<void()> onSignal) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) {
      LogPrintf("end signals are not watched: no socket pair\r\n");
      return;
    }
    gSignalSocket = sockets_[1];
    notifier_ = std::make_unique<QSocketNotifier>(sockets_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, onSignal = std::move(onSignal)] {
      char byte = 0;
      [[maybe_unused]] ssize_t read = ::read(sockets_[0], &byte, 1);
      onSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~EndSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    gSignalSocket = -1;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
  int sockets_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<struct sigaction, 3> previous_{};
};

}  // namespace

int RunWorkstationWindow(const WindowStart& start) {
  if (!platform::HasDisplay()) {
    Tell(kNoDisplayText);
    return kExitNoDisplay;
  }
  ApplicationArguments arguments(start.arguments);
  std::unique_ptr<QApplication> application = MakeApplication(arguments, kExitNoDisplay, true);
  // The printer selection may show and close before the main window exists.
  QApplication::setQuitOnLastWindowClosed(false);

  WorkstationUi ui;
  WorkstationApp::Options options;
  options.programFolder = start.programFolder;
  options.startServer = start.startServer;
  // The serial trigger asks the main window, on the user-interface thread, whether Print
  // would print, and runs it; before the window exists (or after it is gone) the page is
  // not ready. Its tones go to the sound device, or are a beep where there is none.
  auto printWindow = std::make_shared<QPointer<MainFrame>>();
  const auto onUserInterface = [target = application.get()](std::function<void()> work) {
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
  };
  options.serialTrigger = SerialPrintListener(
      {.post = onUserInterface,
       .readyToPrint =
           [printWindow] {
             MainFrame* frame = printWindow->data();
             if (frame == nullptr) return false;
             frame->UpdateCommandStates();
             const QAction* print = frame->commandAction(command_ids::kPrint);
             return print != nullptr && print->isEnabled();
           },
       .print =
           [printWindow] {
             if (MainFrame* frame = printWindow->data()) frame->RunCommand(command_ids::kPrint);
           }},
      platform::MakeSoundDeviceTonePlayer([onUserInterface] { onUserInterface([] { QApplication::beep(); }); }));
  // Text objects are measured in the print server's font, on screen as on the print.
  options.openTextMeasurer = []() -> platform::Result<std::unique_ptr<text_measure::Measurer>> {
    platform::Result<std::unique_ptr<FreeTypeTextMeasurer>> opened = FreeTypeTextMeasurer::Open();
    if (!opened) return platform::Error{opened.error()};
    return std::unique_ptr<text_measure::Measurer>(std::move(*opened));
  };
  WorkstationApp app(start.edition, ui, std::move(options));
  if (app.Start() == WorkstationApp::Started::kPrinterCancelled) return kExitQueued;

  PrinterQueueViewHost queueHost(app);
  QueueViewModel::Options queueOptions;
  queueOptions.dataFolder = app.dataFolder();
  queueOptions.startServer = start.startServer;
  QueueViewModel queue(app, queueHost, queueOptions);
  int code = kExitQueued;
  {
    MainFrame frame(app, queue);
    *printWindow = &frame;
    ui.attach(&frame);
    HistoryCommands& history = frame.historyCommands();
    queueHost.attachInkWindow({[&history](const CurrentJobInk& ink, const std::string& title) {
                                 history.ShowCurrentJobInk(ink, title);
                               },
                               [&history](const std::string& title) { history.ShowLastJobInk(title); }});
    // The picture shows, held and then faded out, before the main window does.
    RunSplash(true, platform::programFolder());
    frame.ShowAsStored();
    frame.raise();
    frame.activateWindow();
    app.CheckCalibrationNames();
    QApplication::setQuitOnLastWindowClosed(true);
    // The window closes as the operator closes it, which stores its place; the run ends
    // then even when the window was hidden (the images printing mode, whose restore window
    // would keep the run going and refuses to close) or a dialog runs its own loop.
    EndSignals endSignals([&frame] {
      frame.close();
      QCoreApplication::exit(0);
    });
    code = QApplication::exec();
    queueHost.attachInkWindow({});
    ui.attach(nullptr);
  }
  // Exit logs what it could not do; the operator's window is gone by now.
  (void)app.Exit();
  return code;
}

void ShowAlreadyRunning(const std::vector<std::string>& arguments) {
  if (!platform::HasDesktop()) return;
  ApplicationArguments applicationArguments(arguments);
  std::unique_ptr<QApplication> application = MakeApplication(applicationArguments, kExitAlreadyRunning, false);
  QMessageBox box(QMessageBox::Information, QStringLiteral("Tessaro II - Information"),
                  QString::fromUtf8(kAlreadyRunningText.data(), static_cast<qsizetype>(kAlreadyRunningText.size())));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}
