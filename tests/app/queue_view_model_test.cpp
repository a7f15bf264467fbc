// The queue view's logic on a temporary queue file: its rows, the head's progress and ink,
// when it reads the file and what it says when it cannot, the operator's commands, with
// the lock held elsewhere or the file read-only too, what its warnings name, and the print
// server it starts for a head no server serves, or ends and starts again to finish a
// Delete.

#include "app/queue_view/queue_view_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/layout_file_commands.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/startup/workstation_app.h"
#include "layout/layout_object.h"
#include "layout/layout_reader.h"
#include "layout/layout_view.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/app/quiet_windows.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/full_disk.h"
#include "tests/support/permission_bound_thread.h"
#include "tests/support/read_only_file.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using queue_fakes::FakeHost;
using queue_fakes::FakeStarter;
using queue_view_fakes::FakeEnder;
using queue_view_fakes::FakeViewHost;
using queue_view_fakes::Job;
using queue_view_fakes::QueueFolder;

constexpr std::int64_t kNow = 1'700'000'000;

// "name:status:status text" of each record, in queue order.
std::vector<std::string> Described(const std::vector<QueueEntry>& records) {
  std::vector<std::string> lines;
  for (const QueueEntry& entry : records)
    lines.push_back(entry.jobName + ":" + std::to_string(entry.status) + ":" + entry.statusText);
  return lines;
}

QueueEntry WithText(QueueEntry entry, std::string text) {
  entry.statusText = std::move(text);
  return entry;
}

// A job being deleted after a quarter of its page was handed to the printer.
QueueEntry BegunDelete(std::string name) {
  QueueEntry entry = WithText(Job(std::move(name), kQueueDeleteRequested), "Deleting...");
  entry.rasterHeight = 1000;
  entry.totalLines = 1000;
  entry.currentLine = 250;
  entry.startTime = static_cast<std::int32_t>(kNow - 60);
  return entry;
}

class QueueViewModelTest : public testing::Test {
 protected:
  QueueViewModel::Options options() {
    QueueViewModel::Options o;
    o.dataFolder = data.str();
    o.startServer = starter.starter();
    o.endServer = ender.ender();
    o.serverServes = [this](const std::string&, const std::string&) { return serverServes; };
    o.clock = [this] { return now; };
    o.pause = [this](std::chrono::milliseconds) {
      ++pauses;
      if (onPause) onPause();
    };
    return o;
  }

  // The model with its first look at the queue taken.
  std::unique_ptr<QueueViewModel> ShowQueue(const std::vector<QueueEntry>& records,
                                            QueueViewModel::Options o = {}) {
    folder.write(records);
    auto model = std::make_unique<QueueViewModel>(host, viewHost, o.dataFolder.empty() ? options() : std::move(o));
    model->Tick();
    return model;
  }

  // Holds the queue lock as the print server does while it writes its progress back.
  std::unique_ptr<queuefiles::LockedFile> HoldLock() {
    auto session = queuefiles::LockedFile::acquire(folder.queueFile().string(), {10ms, 2000ms}, queuefiles::CreateFile::No);
    EXPECT_TRUE(session && *session);
    return session ? std::move(*session) : nullptr;
  }

  // Marks the queue file as changed after the model's last read.
  void Touch() {
    std::filesystem::last_write_time(folder.queueFile(), std::filesystem::last_write_time(folder.queueFile()) + 2s);
  }

  std::vector<std::string> Column(const QueueViewModel& model, QueueColumn column) const {
    std::vector<std::string> texts;
    for (const QueueViewRow& row : model.rows()) texts.push_back(row.texts[column]);
    return texts;
  }

  test_support::ScratchFolder data;
  FakeHost host;
  FakeViewHost viewHost;
  FakeStarter starter;
  FakeEnder ender;
  // What the queue's server lock file tells: a server serves the queue unless a test
  // says otherwise.
  platform::Result<bool> serverServes = true;
  QueueFolder folder{data.path(), host.printer};
  std::int64_t now = kNow;
  int pauses = 0;
  std::function<void()> onPause;
};

TEST_F(QueueViewModelTest, AGroupIsOneRowAndTheJobAfterItItsOwn) {
  auto model = ShowQueue({Job("G0", kQueueQueued, 3, 0), Job("G1", kQueueQueued, 3, 1), Job("G2", kQueueQueued, 3, 2),
                          WithText(Job("B", kQueueSuspended), "Suspended")});
  EXPECT_EQ(Column(*model, kJobNameColumn), (std::vector<std::string>{"SEQUENCE[3] - G0.tif", "B.tif"}));
  EXPECT_EQ(Column(*model, kStatusColumn), (std::vector<std::string>{"", "Suspended"}));
  EXPECT_FALSE(model->hasSelection());

  model->SelectRow(1);
  EXPECT_EQ(model->rows()[1].jobName, "B");
  ASSERT_TRUE(model->OpenSelectedJobLayout());
  EXPECT_EQ(viewHost.openedLayouts, (std::vector<std::string>{data.str() + "/Que/B.ldf"}));
  model->SelectRow(2);  // below the last row
  EXPECT_FALSE(model->hasSelection());
  EXPECT_FALSE(model->OpenSelectedJobLayout());
}

TEST_F(QueueViewModelTest, CommandsChangeTheSelectedJobOrGroup) {
  struct Case {
    const char* what;
    std::vector<QueueEntry> queue;
    int row;
    QueueCommand command;
    CommandOutcome outcome;
    std::vector<std::string> after;    // empty: the queue as it was
    std::vector<std::string> removed;  // jobs whose files went
    bool serverEnded = false;
    std::string why;                   // of a command that does not apply
  };
  const QueueEntry a = Job("A"), b = Job("B"), c = Job("C");
  const QueueEntry printing = Job("A", kQueuePrinting), waitingForPrinter = Job("A", kQueuePrinterNotReady);
  const QueueEntry g0 = Job("G0", kQueueQueued, 3, 0), g1 = Job("G1", kQueueQueued, 3, 1), g2 = Job("G2", kQueueQueued, 3, 2);
  // Its page reached the printer: only a server at the head may finish its Delete, which
  // logs it "Aborted".
  const QueueEntry begunDelete = BegunDelete("A");
  const Case cases[] = {
      {"delete a waiting head", {a, b}, 0, QueueCommand::kDelete, CommandOutcome::kDone, {"B:0:"}, {"A"}, true},
      {"delete a printing head", {printing, b}, 0, QueueCommand::kDelete, CommandOutcome::kDone,
       {"A:3:Deleting...", "B:0:"}, {}},
      {"delete a head waiting for the printer", {waitingForPrinter, b}, 0, QueueCommand::kDelete,
       CommandOutcome::kDone, {"A:3:Deleting...", "B:0:"}, {}},
      // Its server is still stopping it: the Delete goes to that server, which logs what of
      // the page went out; once suspended, the job is removed at once.
      {"delete a head being suspended", {WithText(Job("A", kQueueSuspended), "Suspending..."), b}, 0,
       QueueCommand::kDelete, CommandOutcome::kDone, {"A:3:Deleting...", "B:0:"}, {}},
      {"delete a suspended head", {WithText(Job("A", kQueueSuspended), "Suspended"), b}, 0, QueueCommand::kDelete,
       CommandOutcome::kDone, {"B:0:"}, {"A"}, true},
      {"delete a group", {a, g0, g1, g2, b}, 1, QueueCommand::kDelete, CommandOutcome::kDone, {"A:0:", "B:0:"},
       {"G0", "G1", "G2"}},
      {"delete a group whose first job prints", {Job("G0", kQueuePrinting, 3, 0), g1, g2, b}, 0,
       QueueCommand::kDelete, CommandOutcome::kDone, {"G0:3:Deleting...", "B:0:"}, {"G1", "G2"}},
      {"delete the job after a group", {g0, g1, g2, b}, 1, QueueCommand::kDelete, CommandOutcome::kDone,
       {"G0:0:", "G1:0:", "G2:0:"}, {"B"}},
      {"delete a begun page's Delete that stands second", {b, begunDelete}, 1, QueueCommand::kDelete,
       CommandOutcome::kDone, {"B:0:", "A:3:Deleting..."}, {}},
      {"delete a Delete not begun that stands second", {b, WithText(Job("A", kQueueDeleteRequested), "Deleting...")},
       1, QueueCommand::kDelete, CommandOutcome::kDone, {"B:0:"}, {"A"}},
      {"suspend a printing job", {printing}, 0, QueueCommand::kSuspend, CommandOutcome::kDone, {"A:1:Suspending..."}},
      {"suspend a waiting job", {a, b}, 1, QueueCommand::kSuspend, CommandOutcome::kDone, {"A:0:", "B:1:Suspended"}},
      {"suspend a job being deleted", {WithText(Job("A", kQueueDeleteRequested), "Deleting...")}, 0,
       QueueCommand::kSuspend, CommandOutcome::kNotApplicable, {}, {}, false,
       "Suspend of the job \"A.tif\" was not carried out: it is being deleted and cannot be suspended"},
      {"resume a suspended job", {a, WithText(Job("B", kQueueSuspended), "Suspended")}, 1, QueueCommand::kResume,
       CommandOutcome::kDone, {"A:0:", "B:0:"}},
      {"resume a failed job", {WithText(Job("A", kQueueError), "Head error")}, 0, QueueCommand::kResume,
       CommandOutcome::kDone, {"A:0:"}},
      // A job a server works on stays as it is: Resume starts the server it may have lost.
      {"resume a printing job", {printing, b}, 0, QueueCommand::kResume, CommandOutcome::kDone, {"A:2:", "B:0:"}},
      {"resume a job being deleted", {WithText(Job("A", kQueueDeleteRequested), "Deleting..."), b}, 0,
       QueueCommand::kResume, CommandOutcome::kDone, {"A:3:Deleting...", "B:0:"}},
      {"resume a job waiting for the printer", {WithText(waitingForPrinter, "Printer offline")}, 0,
       QueueCommand::kResume, CommandOutcome::kDone, {"A:4:Printer offline"}},
      {"move to top behind a waiting head", {a, b, c}, 2, QueueCommand::kMoveToTop, CommandOutcome::kDone,
       {"C:0:", "A:0:", "B:0:"}},
      {"move to top while the head prints", {printing, b, c}, 2, QueueCommand::kMoveToTop, CommandOutcome::kDone,
       {"A:2:", "C:0:", "B:0:"}},
      {"move to top while the head waits for the printer", {waitingForPrinter, b, c}, 2, QueueCommand::kMoveToTop,
       CommandOutcome::kDone, {"A:4:", "C:0:", "B:0:"}},
      {"move the head to top", {a, b}, 0, QueueCommand::kMoveToTop, CommandOutcome::kNotApplicable, {}, {}, false,
       "Move to top of the job \"A.tif\" was not carried out: it is at the top of the queue already"},
      {"move the printing head to top", {printing, b}, 0, QueueCommand::kMoveToTop, CommandOutcome::kNotApplicable,
       {}, {}, false,
       "Move to top of the job \"A.tif\" was not carried out: it keeps its place: the print server works on it"},
      {"move the job behind the printing head to top", {printing, b}, 1, QueueCommand::kMoveToTop,
       CommandOutcome::kNotApplicable, {}, {}, false,
       "Move to top of the job \"B.tif\" was not carried out: it is next already: the print server works on the job "
       "before it"},
      {"move to top behind a head whose begun page is being deleted", {begunDelete, b, c}, 2,
       QueueCommand::kMoveToTop, CommandOutcome::kDone, {"A:3:Deleting...", "C:0:", "B:0:"}},
      {"move a head whose begun page is being deleted to top", {begunDelete, b}, 0, QueueCommand::kMoveToTop,
       CommandOutcome::kNotApplicable, {}, {}, false,
       "Move to top of the job \"A.tif\" was not carried out: it keeps its place: the print server finishes deleting "
       "it"},
      {"move the job behind a head whose begun page is being deleted to top", {begunDelete, b}, 1,
       QueueCommand::kMoveToTop, CommandOutcome::kNotApplicable, {}, {}, false,
       "Move to top of the job \"B.tif\" was not carried out: it is next already: the print server finishes "
       "deleting the job before it"},
      {"move a group to top", {a, g0, g1, g2}, 1, QueueCommand::kMoveToTop, CommandOutcome::kNotApplicable, {}, {},
       false,
       "Move to top of the job \"SEQUENCE[3] - G0.tif\" was not carried out: a group keeps its order in the queue"},
  };
  for (const Case& command : cases) {
    SCOPED_TRACE(command.what);
    starter.started.clear();
    ender.ended.clear();
    auto model = ShowQueue(command.queue);
    const std::vector<std::string> before = Described(folder.read());
    model->SelectRow(command.row);
    ASSERT_TRUE(model->hasSelection());

    EXPECT_EQ(model->Run(command.command), command.outcome);
    const bool done = command.outcome == CommandOutcome::kDone;
    if (!done) {
      EXPECT_EQ(model->lastError(), command.why);
    }
    EXPECT_EQ(Described(folder.read()), done ? command.after : before);
    for (const QueueEntry& entry : command.queue) {
      const bool removed = std::find(command.removed.begin(), command.removed.end(), entry.jobName) != command.removed.end();
      EXPECT_EQ(folder.hasFiles(entry.jobName), !removed) << entry.jobName;
    }
    EXPECT_EQ(ender.ended.size(), command.serverEnded ? 1u : 0u);
    EXPECT_EQ(starter.started.size(), done ? 1u : 0u);  // every change starts the print server
    // The rows show the queue as it now is.
    EXPECT_EQ(model->rows().size(), QueueRowSpans(folder.read()).size());
  }
}

TEST_F(QueueViewModelTest, DeleteAndMoveClearTheSelectionSuspendKeepsIt) {
  auto model = ShowQueue({Job("A"), Job("B"), Job("C")});
  model->SelectRow(1);
  ASSERT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kDone);
  EXPECT_EQ(model->selectedRow(), 1);
  EXPECT_EQ(Column(*model, kStatusColumn)[1], "Suspended");
  ASSERT_EQ(model->Run(QueueCommand::kMoveToTop), CommandOutcome::kDone);
  EXPECT_FALSE(model->hasSelection());
  model->SelectRow(2);
  ASSERT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kDone);
  EXPECT_FALSE(model->hasSelection());
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(QueueViewModelTest, ACommandActsOnItsOwnJobWhenTheQueueMovedOnMeanwhile) {
  auto model = ShowQueue({Job("A"), Job("B")});
  // The print server finishes A before the view looks again.
  folder.write({Job("B")}, false);
  model->SelectRow(0);
  EXPECT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kNotApplicable);
  EXPECT_EQ(model->lastError(), "Delete of the job \"A.tif\" was not carried out: it is no longer in the queue");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(folder.hasFiles("B"));

  model = ShowQueue({Job("A"), Job("B")});
  folder.write({Job("B")}, false);
  model->SelectRow(1);
  EXPECT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kDone);
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"B:1:Suspended"}));
}

TEST_F(QueueViewModelTest, ACommandThatFindsTheLockHeldWaitsForTheNextTicksInOrder) {
  auto model = ShowQueue({Job("A", kQueuePrinting), Job("B")});
  auto lock = HoldLock();
  model->SelectRow(1);
  EXPECT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kPending);
  EXPECT_EQ(model->Run(QueueCommand::kResume), CommandOutcome::kPending);
  model->Tick();
  EXPECT_EQ(model->pendingCommands(), 2u);
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:2:", "B:0:"}));
  EXPECT_TRUE(starter.started.empty());

  lock.reset();
  model->Tick();
  EXPECT_EQ(model->pendingCommands(), 0u);
  // Suspended first, then resumed: in the other order B would stay suspended.
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:2:", "B:0:"}));
  EXPECT_EQ(starter.started.size(), 2u);
}

TEST_F(QueueViewModelTest, ACommandIsGivenUpWhenTheLockStaysHeld) {
  QueueViewModel::Options o = options();
  o.commandTicks = 3;
  auto model = ShowQueue({Job("A"), Job("B")}, std::move(o));
  auto lock = HoldLock();
  model->SelectRow(1);
  ASSERT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kPending);
  for (int tick = 0; tick < 2; ++tick) model->Tick();
  EXPECT_EQ(model->pendingCommands(), 1u);
  EXPECT_FALSE(model->Tick());
  EXPECT_EQ(model->pendingCommands(), 0u);
  EXPECT_EQ(model->lastError(), "Delete of the job \"B.tif\" was given up: the queue stayed locked by another program");

  lock.reset();
  model->Tick();
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"A", "B"}));
}

// A command kept for the lock may find at its tick that it no longer applies; the tick
// says so, as the click would have.
TEST_F(QueueViewModelTest, AKeptCommandThatNoLongerAppliesSaysWhyAtItsTick) {
  auto model = ShowQueue({Job("A"), Job("B")});
  auto lock = HoldLock();
  model->SelectRow(0);
  ASSERT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kPending);
  lock.reset();
  folder.write({Job("B")}, false);  // the print server finished A meanwhile

  EXPECT_FALSE(model->Tick());
  EXPECT_EQ(model->pendingCommands(), 0u);
  EXPECT_EQ(model->lastError(), "Suspend of the job \"A.tif\" was not carried out: it is no longer in the queue");
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"B:0:"}));
}

// A queue file that cannot be opened for writing is no lock held elsewhere: the command
// fails at once with the system's reason instead of waiting out its ticks. The operator
// reads the queue file's name in the data folder, not the machine's path.
TEST_F(QueueViewModelTest, AQueueFileThatCannotBeWrittenFailsACommandAtOnceWithItsReason) {
  auto model = ShowQueue({Job("A"), Job("B")});
  const test_support::ReadOnlyFile readOnly(folder.queueFile());
  if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
  const std::string reason = "cannot open Que/" + host.printer + ".que: " + readOnly.refusal();

  model->SelectRow(1);
  EXPECT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kFailed);
  EXPECT_EQ(model->pendingCommands(), 0u);
  EXPECT_EQ(model->lastError(), "Suspend of the job \"B.tif\" failed and left the queue as it was: " + reason);
  const platform::Status emptied = model->DeleteAll();
  EXPECT_EQ(emptied.error(), "the queue could not be emptied: " + reason);
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(Described(folder.read()), (std::vector<std::string>{"A:0:", "B:0:"}));
  EXPECT_TRUE(ender.ended.empty());
  EXPECT_TRUE(starter.started.empty());
}

// The server was ended under the lock before the write; a write that fails leaves the
// queue as it was, so the server is started again to serve it. The queue holds a record
// past the 200 a read takes, which even DeleteAll writes back: on a full disk that write
// fails too.
TEST_F(QueueViewModelTest, ACommandThatEndedTheServerStartsItAgainWhenTheQueueIsNotWritten) {
  std::vector<QueueEntry> jobs;
  for (int i = 0; i <= CQueStatus::kBufferRecords; ++i) jobs.push_back(Job("J" + std::to_string(i)));
  auto model = ShowQueue(jobs);
  model->SelectRow(0);
  // The write fails in the temporary copy the rewrite goes through; the operator reads the
  // name of the queue file it was to replace.
  const std::string reason = "cannot write Que/" + host.printer + ".que: " + std::strerror(EFBIG);
  {
    const test_support::FullDisk full;
    EXPECT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kFailed);
  }
  EXPECT_EQ(model->lastError(), "Delete of the job \"J0.tif\" failed and left the queue as it was: " + reason);
  EXPECT_EQ(ender.ended.size(), 1u);
  EXPECT_EQ(starter.started.size(), 1u);
  {
    const test_support::FullDisk full;
    const platform::Status emptied = model->DeleteAll();
    EXPECT_EQ(emptied.error(), "the queue could not be emptied: " + reason);
  }
  EXPECT_EQ(ender.ended.size(), 2u);
  EXPECT_EQ(starter.started.size(), 2u);
  EXPECT_EQ(folder.read().size(), jobs.size());
  EXPECT_TRUE(folder.hasFiles("J0"));
}

// A head a print server would take, in a queue no server serves (it was killed with the
// machine), gets its server at the next tick; a suspended or failed head waits for the
// operator, and a queue that a server serves gets none.
TEST_F(QueueViewModelTest, AHeadNoServerServesGetsItsServerAtTheNextTick) {
  const struct {
    std::uint8_t status;
    bool started;
  } heads[] = {{kQueueQueued, true},          {kQueueSuspended, false},      {kQueuePrinting, true},
               {kQueueDeleteRequested, true}, {kQueuePrinterNotReady, true}, {kQueueError, false},
               {kQueueCreatingPreview, true}};
  for (const auto& head : heads) {
    SCOPED_TRACE(static_cast<int>(head.status));
    for (const bool served : {false, true}) {
      serverServes = served;
      starter.started.clear();
      ShowQueue({Job("A", head.status), Job("B")});
      EXPECT_EQ(starter.started.size(), head.started && !served ? 1u : 0u) << "served: " << served;
    }
  }
  serverServes = false;
  starter.started.clear();
  ShowQueue({});
  EXPECT_TRUE(starter.started.empty());
}

// A head no server can take (say its settings file is gone) must not start one at every
// tick: each state of the head gets one start. A server that began the job again wrote a
// new start time, so when it is killed in turn its successor is started.
TEST_F(QueueViewModelTest, AHeadNoServerServesGetsOneStartForEachOfItsStates) {
  serverServes = false;
  QueueEntry head = Job("A", kQueuePrinting);
  head.startTime = static_cast<std::int32_t>(kNow - 60);
  auto model = ShowQueue({head, Job("B")});
  ASSERT_EQ(starter.started, std::vector<std::string>{host.printer});
  for (int tick = 0; tick < 2 * 5; ++tick) model->Tick();  // with the reads of an unchanged file
  EXPECT_EQ(starter.started.size(), 1u);

  head.startTime = static_cast<std::int32_t>(kNow - 5);
  folder.write({head, Job("B")}, false);
  Touch();
  model->Tick();
  EXPECT_EQ(starter.started.size(), 2u);

  // Where the lock file cannot tell, the server is started all the same: an extra one ends
  // at once.
  serverServes = platform::Error{"cannot open the lock file"};
  folder.write({Job("B"), Job("C")}, false);
  Touch();
  model->Tick();
  EXPECT_EQ(starter.started.size(), 3u);

  // A command's own start counts for the head it leaves: the next tick starts none.
  model->SelectRow(1);
  ASSERT_EQ(model->Run(QueueCommand::kMoveToTop), CommandOutcome::kDone);
  EXPECT_EQ(starter.started.size(), 4u);
  model->Tick();
  EXPECT_EQ(starter.started.size(), 4u);
}

// A server can end without touching the head: it gave up waiting for a queue lock that
// another program kept. While no server holds the queue and its head is still one a
// server takes, the view starts one again after a pause, never at every tick.
TEST_F(QueueViewModelTest, AHeadStillUnservedGetsItsServerAgainAfterAPause) {
  serverServes = false;
  auto model = ShowQueue({Job("A"), Job("B")});
  ASSERT_EQ(starter.started.size(), 1u);
  const auto tickFor = [&](std::int64_t seconds) {
    for (std::int64_t second = 0; second < seconds; ++second) {
      now += 1;
      model->Tick();
    }
  };
  tickFor(QueueViewModel::kServerRestartSeconds - 1);
  EXPECT_EQ(starter.started.size(), 1u);
  tickFor(1);
  EXPECT_EQ(starter.started.size(), 2u);
  tickFor(QueueViewModel::kServerRestartSeconds - 1);
  EXPECT_EQ(starter.started.size(), 2u);
  tickFor(1);
  EXPECT_EQ(starter.started.size(), 3u);

  // A server that holds the queue is left to its work, however long it takes.
  serverServes = true;
  tickFor(3 * QueueViewModel::kServerRestartSeconds);
  EXPECT_EQ(starter.started.size(), 3u);

  // A head that waits for the operator gets none.
  serverServes = false;
  folder.write({WithText(Job("A", kQueueSuspended), "Suspended"), Job("B")}, false);
  Touch();
  tickFor(3 * QueueViewModel::kServerRestartSeconds);
  EXPECT_EQ(starter.started.size(), 3u);

  // A clock set back does not hold the next start off.
  folder.write({Job("A"), Job("B")}, false);
  Touch();
  model->Tick();
  ASSERT_EQ(starter.started.size(), 4u);
  now -= 3600;
  model->Tick();
  EXPECT_EQ(starter.started.size(), 5u);
}

// A queue file the workstation may read but not write shows its jobs; the first tick says
// why no command can change them, once, and each command says so again when it fails.
TEST_F(QueueViewModelTest, AQueueFileThatCannotBeWrittenShowsItsJobsAndSaysWhyOnce) {
  folder.write({Job("A"), Job("B")});
  const test_support::ReadOnlyFile readOnly(folder.queueFile());
  if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
  const std::string queueFile = "Que/" + host.printer + ".que";
  QueueViewModel model(host, viewHost, options());

  EXPECT_FALSE(model.Tick());
  EXPECT_EQ(Column(model, kJobNameColumn), (std::vector<std::string>{"A.tif", "B.tif"}));
  EXPECT_EQ(model.lastError(), "the jobs of " + queueFile + " are shown, but no command can change them: " +
                                   "cannot write " + queueFile + ": " + readOnly.refusal());
  EXPECT_TRUE(model.Tick());

  model.SelectRow(1);
  EXPECT_EQ(model.Run(QueueCommand::kDelete), CommandOutcome::kFailed);
  EXPECT_EQ(model.lastError(), "Delete of the job \"B.tif\" failed and left the queue as it was: cannot open " +
                                   queueFile + ": " + readOnly.refusal());
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(folder.hasFiles("B"));
}

// A queue file the workstation cannot read at all cannot show its jobs: the tick says
// why, once, and again only when the queue fails after it was read once more. It cannot
// be opened (a link to no file in its place, a file the workstation may not read) or is
// opened but not read (a folder in its place). Delete all, and every command on a job
// shown before, fails with that reason in the same words, whether the queue could not be
// opened or was open and failed later. The file the workstation may not read is read
// where permissions hold, also for the superuser.
TEST_F(QueueViewModelTest, AQueueFileThatCannotBeReadSaysWhyOnceForEachFailure) {
  const std::string queueFile = "Que/" + host.printer + ".que";
  const struct {
    const char* what;
    std::function<void()> putInPlace;
    bool boundByPermissions = false;
  } cases[] = {
      {"a link to no file", [&] { std::filesystem::create_symlink("gone.que", folder.queueFile()); }},
      {"a folder",
       [&] {
         std::filesystem::create_directory(folder.queueFile());
         // With an entry, a folder holds bytes on every file system, as a queue file would.
         std::ofstream(folder.queueFile() / "A.que");
       }},
      {"a file the workstation may not read",
       [&] {
         folder.write({Job("A"), Job("B")}, false);
         std::filesystem::permissions(folder.queueFile(), std::filesystem::perms::none);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto asTheWorkstation = [&](const std::function<void()>& work) {
      if (!c.boundByPermissions) return work();
      const std::string failure = test_support::RunBoundByFilePermissions(work);
      EXPECT_EQ(failure, "");
    };
    const auto breakQueue = [&] {
      std::filesystem::remove_all(folder.queueFile());
      c.putInPlace();
    };
    asTheWorkstation([&] {
      breakQueue();
      // The reason a read gives, with the queue file named from the data folder.
      const platform::Result<std::vector<std::uint8_t>> read = queuefiles::ReadFileUnlocked(folder.queueFile(), 1);
      ASSERT_FALSE(read);
      const std::string why = queuefiles::InsideDataFolder(data.str(), read.error());
      ASSERT_NE(why.find(queueFile), std::string::npos) << why;
      const std::string notice = "the jobs of " + queueFile + " cannot be read: " + why;
      QueueViewModel model(host, viewHost, options());
      EXPECT_FALSE(model.Tick());
      EXPECT_EQ(model.lastError(), notice);
      EXPECT_EQ(model.DeleteAll().error(), "the queue could not be emptied: " + notice);
      for (int tick = 0; tick < 2 * 5; ++tick) EXPECT_TRUE(model.Tick());  // with the reads of an unchanged file
      EXPECT_TRUE(model.rows().empty());

      std::filesystem::remove_all(folder.queueFile());
      folder.write({Job("A"), Job("B")});
      EXPECT_TRUE(model.Tick());
      EXPECT_EQ(Column(model, kJobNameColumn), (std::vector<std::string>{"A.tif", "B.tif"}));

      breakQueue();
      model.Refresh(true);
      EXPECT_FALSE(model.Tick());
      EXPECT_EQ(model.lastError(), notice);
      EXPECT_TRUE(model.Tick());
      for (const QueueCommand command :
           {QueueCommand::kDelete, QueueCommand::kMoveToTop, QueueCommand::kSuspend, QueueCommand::kResume}) {
        SCOPED_TRACE(std::string(QueueCommandName(command)));
        model.SelectRow(1);
        EXPECT_EQ(model.Run(command), CommandOutcome::kFailed);
        EXPECT_EQ(model.lastError(), std::string(QueueCommandName(command)) +
                                         " of the job \"B.tif\" failed and left the queue as it was: " + notice);
      }
      EXPECT_EQ(model.DeleteAll().error(), "the queue could not be emptied: " + notice);
    });
  }
  EXPECT_TRUE(ender.ended.empty());
  EXPECT_TRUE(starter.started.empty());
}

// A FIFO put in the queue file's place after the view showed its jobs takes the queue's
// lock as a file would, but holds no jobs: a command says that the queue cannot be read,
// never that its job has left the queue, and DeleteAll does not report an empty queue.
// Nothing is written or removed, and no server is ended or started.
TEST_F(QueueViewModelTest, ACommandOnAQueueThatIsAFifoSaysTheQueueCannotBeRead) {
  auto model = ShowQueue({Job("A"), Job("B")});
  std::filesystem::remove(folder.queueFile());
  test_support::MakeFifo(folder.queueFile());
  test_support::FifoGuard guard(folder.queueFile());
  const std::string queueFile = "Que/" + host.printer + ".que";
  const std::string unread = "the jobs of " + queueFile + " cannot be read: " + queueFile + " is not a regular file";

  for (const QueueCommand command : {QueueCommand::kDelete, QueueCommand::kMoveToTop, QueueCommand::kSuspend}) {
    SCOPED_TRACE(std::string(QueueCommandName(command)));
    model->SelectRow(1);
    EXPECT_EQ(model->Run(command), CommandOutcome::kFailed);
    EXPECT_EQ(model->lastError(), std::string(QueueCommandName(command)) +
                                      " of the job \"B.tif\" failed and left the queue as it was: " + unread);
  }
  const platform::Status emptied = model->DeleteAll();
  EXPECT_EQ(emptied.error(), "the queue could not be emptied: " + unread);
  EXPECT_TRUE(std::filesystem::is_fifo(folder.queueFile()));
  EXPECT_TRUE(folder.hasFiles("A"));
  EXPECT_TRUE(folder.hasFiles("B"));
  EXPECT_TRUE(ender.ended.empty());
  EXPECT_TRUE(starter.started.empty());
  EXPECT_FALSE(guard.stopAndTellIfReleased());
}

TEST_F(QueueViewModelTest, DeleteAllEmptiesTheQueueButAsksAPrintingHeadToStop) {
  struct Case {
    const char* what;
    std::vector<QueueEntry> queue;
    std::vector<std::string> after;
    std::vector<std::string> kept;  // jobs whose files stay
    bool serverEnded;
  } cases[] = {
      {"a waiting head", {Job("A"), Job("G0", kQueueQueued, 2, 0), Job("G1", kQueueQueued, 2, 1)}, {}, {}, true},
      {"a printing head", {Job("A", kQueuePrinting), Job("B")}, {"A:3:Deleting..."}, {"A"}, false},
      {"a head waiting for the printer", {Job("A", kQueuePrinterNotReady)}, {"A:3:Deleting..."}, {"A"}, false},
      {"a begun page's Delete behind the head", {Job("A"), BegunDelete("B"), Job("C")}, {"B:3:Deleting..."}, {"B"},
       true},
      {"an empty queue", {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ender.ended.clear();
    auto model = ShowQueue(c.queue);
    model->SelectRow(0);
    ASSERT_TRUE(model->DeleteAll()) << model->lastError();
    EXPECT_EQ(Described(folder.read()), c.after);
    for (const QueueEntry& entry : c.queue) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), entry.jobName) != c.kept.end();
      EXPECT_EQ(folder.hasFiles(entry.jobName), kept) << entry.jobName;
    }
    EXPECT_EQ(ender.ended.size(), c.serverEnded ? 1u : 0u);
    EXPECT_FALSE(model->hasSelection());
    EXPECT_EQ(model->rows().size(), c.after.size());
  }
}

// A Delete pressed again on a head its server did not finish deleting: a page that had
// begun must reach the job log, so the view ends that server and leaves the record and
// its files to a new one, which logs the job "Aborted". A page not begun goes with its
// files, as a server would drop it. Whether a server still ran makes no difference.
TEST_F(QueueViewModelTest, ASecondDeleteLeavesABegunPageToANewServer) {
  const QueueEntry begun = BegunDelete("A");
  // Before its page the record holds the load's percent of 100.
  QueueEntry notBegun = WithText(Job("A", kQueueDeleteRequested), "Deleting...");
  notBegun.totalLines = 100;
  notBegun.currentLine = 40;
  const struct {
    const char* what;
    QueueEntry head;
    std::vector<std::string> after;
  } heads[] = {
      {"begun", begun, {"A:3:Deleting..."}},
      {"not begun", notBegun, {}},
  };
  const struct {
    const char* what;
    std::function<bool(QueueViewModel&)> run;
    bool emptiesTheQueue;
  } commands[] = {
      {"Delete",
       [](QueueViewModel& model) {
         model.SelectRow(0);
         return model.Run(QueueCommand::kDelete) == CommandOutcome::kDone;
       },
       false},
      {"DeleteAll", [](QueueViewModel& model) { return model.DeleteAll().ok(); }, true},
  };
  for (const auto& head : heads) {
    for (const auto& command : commands) {
      for (const bool served : {true, false}) {
        SCOPED_TRACE(std::string(head.what) + ", " + command.what + (served ? ", served" : ", no server"));
        serverServes = served;
        starter.started.clear();
        ender.ended.clear();
        auto model = ShowQueue({head.head, Job("B")});
        starter.started.clear();  // the tick's own start of an unserved head
        ASSERT_TRUE(command.run(*model)) << model->lastError();
        const bool kept = !head.after.empty();
        std::vector<std::string> after = head.after;
        if (!command.emptiesTheQueue) after.push_back("B:0:");
        EXPECT_EQ(Described(folder.read()), after);
        if (kept) {
          EXPECT_EQ(folder.read().front(), head.head);
        }
        EXPECT_EQ(folder.hasFiles("A"), kept);
        EXPECT_EQ(folder.hasFiles("B"), !command.emptiesTheQueue);
        EXPECT_EQ(ender.ended.size(), 1u);
        EXPECT_EQ(starter.started.size(), 1u);
        // The new server counts as started for the head it is to finish.
        now += 1;
        model->Tick();
        EXPECT_EQ(starter.started.size(), 1u);
      }
    }
  }
}

// A waiting job whose server was killed after it kept the job's ended run beside the job
// and before the job log took it: the run is logged only by a server that takes the job
// at the head, so a Delete or DeleteAll marks the job for Delete and leaves it there with
// its files, its kept run and its start time, by which the server finds that run. Left at
// the head, it keeps its place and gets a new server; asked again, the Delete leaves it
// again. A run not ended (the place reserved for it) or of an earlier run of the job keeps
// nothing: the job goes with its files. A record put back to wait (no start time) keeps
// its last run beside it, which counts only while the job log lacks it (the log could not
// take it): then that record is left to a server too, whatever its status.
TEST_F(QueueViewModelTest, ADeleteOfAWaitingJobWithAnEndedRunBesideItLeavesItToAServer) {
  constexpr auto kStart = static_cast<std::int32_t>(kNow - 600);
  // Cut short and moved down the queue, then resumed: it waits to be printed again.
  QueueEntry resumed = Job("A");
  resumed.startTime = kStart;
  resumed.rasterHeight = 1000;
  resumed.totalLines = 1000;
  resumed.currentLine = 300;
  // Suspended at once, with no server to stop it: from its start, keeping its start time.
  QueueEntry suspended = WithText(resumed, "Suspended");
  suspended.status = kQueueSuspended;
  suspended.currentLine = 0;
  // Printed whole, but the job log could not take the run.
  QueueEntry notLogged = WithText(resumed, "The job could not be logged");
  notLogged.status = kQueueError;
  // Put back to wait by its server after the cut run ended, and failed at the head by the
  // next one, which could not log that run.
  QueueEntry putBack = Job("A");
  QueueEntry putBackNotLogged = WithText(putBack, "The job could not be logged");
  putBackNotLogged.status = kQueueError;
  constexpr auto kWaitsAgain = runrecord::AfterRun::kWaitsAgain;
  constexpr auto kLeaves = runrecord::AfterRun::kLeavesQueue;
  const struct {
    const char* what;
    QueueEntry job;
    bool atHead;
    std::int32_t runStart;
    const char* result;
    runrecord::AfterRun after;
    bool inLog;  // the job log holds the kept run
    bool left;
  } cases[] = {
      {"resumed behind the head, its cut run kept", resumed, false, kStart, "Aborted", kWaitsAgain, false, true},
      {"suspended at the head, its cut run kept", suspended, true, kStart, "Aborted", kWaitsAgain, false, true},
      {"failed at the head, its run not logged", notLogged, true, kStart, "OK", kLeaves, false, true},
      {"its run's place reserved, the run not ended", resumed, false, kStart, "", kLeaves, false, false},
      {"the run of an earlier start kept", resumed, true, kStart - 60, "OK", kLeaves, false, false},
      {"put back to wait behind the head, its cut run not logged", putBack, false, kStart, "Aborted", kWaitsAgain,
       false, true},
      {"put back and failed at the head, its cut run not logged", putBackNotLogged, true, kStart, "Aborted",
       kWaitsAgain, false, true},
      {"put back to wait behind the head, its cut run logged", putBack, false, kStart, "Aborted", kWaitsAgain, true,
       false},
      {"put back to wait at the head, its run's place reserved", putBack, true, kStart, "", kLeaves, false, false},
  };
  const struct {
    const char* what;
    bool all;
  } commands[] = {{"Delete", false}, {"DeleteAll", true}};
  for (const auto& c : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(c.what) + ", " + command.what);
      starter.started.clear();
      ender.ended.clear();
      std::filesystem::remove(joblog::JobLogPath(data.str()));
      const std::vector<QueueEntry> queue = c.atHead ? std::vector{c.job, Job("B")} : std::vector{Job("B"), c.job};
      auto model = ShowQueue(queue);
      folder.keepRun("A", c.runStart, c.result, c.after);
      if (c.inLog) {
        ASSERT_NO_FATAL_FAILURE(folder.logRun("A", c.runStart, c.result));
      }
      const int row = c.atHead ? 0 : 1;
      model->SelectRow(row);
      if (command.all) {
        ASSERT_TRUE(model->DeleteAll()) << model->lastError();
      } else {
        ASSERT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kDone) << model->lastError();
      }

      QueueEntry marked = WithText(c.job, "Deleting...");
      marked.status = kQueueDeleteRequested;
      std::vector<QueueEntry> after;
      if (!command.all && !c.atHead) after.push_back(Job("B"));
      if (c.left) after.push_back(marked);
      if (!command.all && c.atHead) after.push_back(Job("B"));
      EXPECT_EQ(folder.read(), after);
      EXPECT_EQ(folder.hasFiles("A"), c.left);
      EXPECT_EQ(folder.keepsRun("A"), c.left);
      EXPECT_EQ(folder.hasFiles("B"), !command.all);
      // The head's server is ended under the lock, and a server is started for the queue.
      EXPECT_EQ(ender.ended.size(), c.atHead || command.all ? 1u : 0u);
      EXPECT_EQ(starter.started.size(), 1u);
      if (!c.left) continue;

      // Asked again, the Delete still leaves the job to the server.
      model->SelectRow(command.all ? 0 : row);
      ASSERT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kDone) << model->lastError();
      EXPECT_EQ(folder.read(), after);
      EXPECT_TRUE(folder.hasFiles("A"));
      EXPECT_TRUE(folder.keepsRun("A"));
      // A head left to a server keeps its place.
      if (after.size() == 2 && after.front().jobName == "A") {
        model->SelectRow(1);
        EXPECT_EQ(model->Run(QueueCommand::kMoveToTop), CommandOutcome::kNotApplicable);
        EXPECT_EQ(model->lastError(),
                  "Move to top of the job \"B.tif\" was not carried out: it is next already: the print server finishes "
                  "deleting the job before it");
      }
    }
  }
}

// A Delete only a print server may finish (a begun page, a kept run the job log may lack)
// is finished by the server that takes the job at the head: behind a job that waits for
// the operator (suspended, failed) no server would ever take it, nor behind one its server
// is suspending, which ends "Suspended". The job goes right behind a head a server takes
// (queued, printing: it may be starting on it already), or to the head, and a server is
// started; the head's server is not ended.
TEST_F(QueueViewModelTest, ADeleteLeftToAServerPutsTheJobWhereTheNextServerTakesIt) {
  QueueEntry keptRun = Job("A");
  keptRun.startTime = static_cast<std::int32_t>(kNow - 600);
  const QueueEntry suspended = WithText(Job("S", kQueueSuspended), "Suspended");
  const QueueEntry failed = WithText(Job("F", kQueueError), "Connection lost");
  const QueueEntry printing = WithText(Job("P", kQueuePrinting), "Printing...");
  const struct {
    const char* what;
    std::vector<QueueEntry> queue;  // the deleted job last
    bool keepsRun;
    std::vector<std::string> after;
  } cases[] = {
      {"a begun page behind a suspended head", {suspended, Job("C"), BegunDelete("A")}, false,
       {"A:3:Deleting...", "S:1:Suspended", "C:0:"}},
      {"a kept run behind a failed head", {failed, keptRun}, true, {"A:3:Deleting...", "F:5:Connection lost"}},
      {"a kept run behind a printing head", {printing, Job("C"), keptRun}, true,
       {"P:2:Printing...", "A:3:Deleting...", "C:0:"}},
      {"a begun page behind a waiting head and a suspended job", {Job("B"), suspended, BegunDelete("A")}, false,
       {"B:0:", "A:3:Deleting...", "S:1:Suspended"}},
      {"a kept run behind a head its server is suspending", {WithText(suspended, "Suspending..."), Job("C"), keptRun},
       true, {"A:3:Deleting...", "S:1:Suspending...", "C:0:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = ShowQueue(c.queue);
    if (c.keepsRun) {
      ASSERT_NO_FATAL_FAILURE(folder.keepRun("A", keptRun.startTime, "Aborted", runrecord::AfterRun::kWaitsAgain));
    }
    starter.started.clear();
    ender.ended.clear();
    model->SelectRow(static_cast<int>(c.queue.size()) - 1);
    ASSERT_EQ(model->Run(QueueCommand::kDelete), CommandOutcome::kDone) << model->lastError();
    EXPECT_EQ(Described(folder.read()), c.after);
    EXPECT_TRUE(folder.hasFiles("A"));
    EXPECT_TRUE(ender.ended.empty());
    EXPECT_EQ(starter.started.size(), 1u);
  }
}

// Suspend of a head a server works on asks that server to stop it ("Suspending..."). With
// no server holding the queue nobody would: the head is suspended at once, from its
// start, keeping its start time. Where the lock file cannot tell, the view asks as though
// a server held the queue, so a server that does finishes the request.
TEST_F(QueueViewModelTest, SuspendOfAHeadWhoseServerIsGoneSuspendsItAtOnce) {
  const platform::Result<bool> served = true, gone = false, unknown = platform::Error{"cannot open the lock file"};
  const struct {
    std::uint8_t status;
    platform::Result<bool> server;
    std::string after;
    bool fromItsStart;
  } cases[] = {
      {kQueuePrinting, served, "A:1:Suspending...", false},
      {kQueuePrinting, unknown, "A:1:Suspending...", false},
      {kQueuePrinting, gone, "A:1:Suspended", true},
      {kQueuePrinterNotReady, served, "A:1:Suspended", false},
      {kQueuePrinterNotReady, gone, "A:1:Suspended", true},
      {kQueueCreatingPreview, served, "A:1:Suspended", false},
      {kQueueCreatingPreview, gone, "A:1:Suspended", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    SCOPED_TRACE(c.server ? (*c.server ? "served" : "no server") : "not known");
    serverServes = c.server;
    QueueEntry head = Job("A", c.status);
    head.rasterHeight = 1000;
    head.totalLines = 1000;
    head.currentLine = 250;
    head.startTime = static_cast<std::int32_t>(kNow - 60);
    auto model = ShowQueue({head, Job("B")});
    model->SelectRow(0);
    ASSERT_EQ(model->Run(QueueCommand::kSuspend), CommandOutcome::kDone);
    const std::vector<QueueEntry> records = folder.read();
    EXPECT_EQ(Described(records), (std::vector<std::string>{c.after, "B:0:"}));
    EXPECT_EQ(records[0].currentLine, c.fromItsStart ? 0u : 250u);
    EXPECT_EQ(records[0].startTime, head.startTime);
  }
}

TEST_F(QueueViewModelTest, DeleteAllTriesTheLockABoundedNumberOfTimes) {
  QueueViewModel::Options o = options();
  o.deleteAllAttempts = 4;
  auto model = ShowQueue({Job("A"), Job("B")}, o);
  auto lock = HoldLock();
  EXPECT_FALSE(model->DeleteAll());
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"A", "B"}));

  // The print server lets go while the view waits.
  pauses = 0;
  onPause = [&] {
    if (pauses == 2) lock.reset();
  };
  EXPECT_TRUE(model->DeleteAll());
  EXPECT_EQ(pauses, 2);
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(QueueViewModelTest, AChangedFileIsReadAtOnceAndAnUnchangedOneEveryFifthTick) {
  auto model = ShowQueue({Job("A")});
  ASSERT_EQ(viewHost.inkUpdates(), 1);  // each read feeds the ink window
  for (int tick = 0; tick < 4; ++tick) model->Tick();
  EXPECT_EQ(viewHost.inkUpdates(), 1);
  model->Tick();
  EXPECT_EQ(viewHost.inkUpdates(), 2);

  folder.write({WithText(Job("A"), "Waiting for media")}, false);
  Touch();
  model->Tick();
  EXPECT_EQ(viewHost.inkUpdates(), 3);
  EXPECT_EQ(Column(*model, kStatusColumn), (std::vector<std::string>{"Waiting for media"}));
}

TEST_F(QueueViewModelTest, TheRowsAreRebuiltWhenOtherJobsTakeTheirPlaces) {
  auto model = ShowQueue({Job("A"), Job("B")});
  model->SelectRow(1);
  // A printed and C came: as many jobs as before, but not the same ones.
  folder.write({Job("B"), Job("C")});
  Touch();
  model->Tick();
  EXPECT_EQ(Column(*model, kJobNameColumn), (std::vector<std::string>{"B.tif", "C.tif"}));
  EXPECT_FALSE(model->hasSelection());
}

TEST_F(QueueViewModelTest, ThePrintingHeadShowsItsProgressAndFeedsTheInkWindow) {
  // 300 dpi and four channels with their inks.
  viewHost.record[54] = 300 & 0xFF;
  viewHost.record[55] = 300 >> 8;
  viewHost.record[64] = 4;
  const std::vector<std::uint8_t> inks = {3, 1, 7, 2};
  std::copy(inks.begin(), inks.end(), viewHost.record.begin() + 108);

  QueueEntry head = WithText(Job("A", kQueuePrinting), "Printing...");
  head.totalLines = 118112;
  head.currentLine = 59056;
  head.startTime = static_cast<std::int32_t>(kNow - 3600);
  head.statistics.levelCount = 1;
  head.statistics.dropSizes[1] = 4;
  head.statistics.dotCounts[2][1] = 1'000'000;
  auto model = ShowQueue({head, Job("B")});
  const std::vector<std::string> headRow(model->rows()[0].texts.begin(), model->rows()[0].texts.end());
  EXPECT_EQ(headRow, (std::vector<std::string>{"A.tif", "Printing...", "50 % (5.0m)", "1:00:00", "1:00:00", "2:00:00",
                                               "5.0(m/h)"}));
  EXPECT_EQ(Column(*model, kProgressColumn)[1], "");

  Touch();
  model->Tick();
  ASSERT_FALSE(viewHost.currentInks.empty());
  const CurrentJobInk& ink = viewHost.currentInks.back();
  EXPECT_EQ(ink.inkCount, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(ink.inkIds.begin(), ink.inkIds.begin() + 4), inks);
  EXPECT_EQ(ink.inkIds[4], 0);
  EXPECT_EQ(ink.statistics, head.statistics);
  EXPECT_NEAR(ink.metres, 5.0, 0.01);

  // Suspended, it empties progress and remaining and keeps its times.
  folder.write({WithText(Job("A", kQueueSuspended), "Suspended"), Job("B")}, false);
  Touch();
  model->Tick();
  const std::vector<std::string> suspended(model->rows()[0].texts.begin(), model->rows()[0].texts.end());
  EXPECT_EQ(suspended, (std::vector<std::string>{"A.tif", "Suspended", "", "", "1:00:00", "2:00:00", "5.0(m/h)"}));
  EXPECT_EQ(viewHost.currentInks.back().metres, 0);
}

TEST_F(QueueViewModelTest, AnotherPrinterOpensItsOwnQueue) {
  auto model = ShowQueue({Job("A")});
  model->SelectRow(0);
  QueueFolder other(data.path(), "Other printer");
  other.write({Job("X"), Job("Y")});
  host.printer = "Other printer";
  model->Tick();
  EXPECT_EQ(Column(*model, kJobNameColumn), (std::vector<std::string>{"X.tif", "Y.tif"}));
  EXPECT_FALSE(model->hasSelection());
  EXPECT_EQ(model->ReadQueue().count, 2);
}

// A double click on a queued job reads its layout file into the workstation's page; a job
// whose file is gone (printed meanwhile) says why and leaves the page as it was.
TEST_F(QueueViewModelTest, TheWorkstationReadsAQueuedJobsLayoutIntoItsPage) {
  LayoutView page;
  page.PageWidth = 1000;
  workstation_fakes::QuietWindows windows;
  WorkstationApp::Options appOptions;
  appOptions.dataFolder = data.str();
  appOptions.startServer = starter.starter();
  appOptions.page = &page;
  WorkstationApp app(0, windows, std::move(appOptions));
  const std::filesystem::path picture = data.path() / "rose.tif";
  pxf_test::TiffSpec spec;
  spec.width = 20;
  spec.height = 10;
  pxf_test::writeTiff(picture, spec);
  ASSERT_TRUE(app.ImportImage(picture.string()).ok());
  page.Object(0)->x = 30;
  folder.write({Job("A"), Job("B")});
  ASSERT_TRUE(SaveLayout(app, (data.path() / "Que" / "A.ldf").string()).ok());
  page.DeleteAllObjects();

  PrinterQueueViewHost workstation(app);
  QueueViewModel model(host, workstation, options());
  model.Tick();
  model.SelectRow(0);
  ASSERT_TRUE(model.OpenSelectedJobLayout());
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.Object(0)->imagePath, picture.string());
  EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);

  std::filesystem::remove(data.path() / "Que" / "B.ldf");
  model.SelectRow(1);
  const platform::Status opened = model.OpenSelectedJobLayout();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().rfind(kCannotOpenFileText, 0), 0u) << opened.error();
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_DOUBLE_EQ(page.Object(0)->x, 30);
}

}  // namespace
