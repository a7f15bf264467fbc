#pragma once
// The workstation's hot folder: the watcher's work runs on the user-interface thread
// through Qt's event queue, pictures print through the main window's Print command, and
// messages show above every window, since the main window is hidden while the hot folder
// prints.

#include <string>
#include <string_view>

#include "app/hotfolder/hot_folder.h"

class PrintCommand;
class WorkstationApp;

class WorkstationHotFolder : private HotFolderHost {
 public:
  WorkstationHotFolder(WorkstationApp& app, PrintCommand& print);

  // False when it did not start; the operator has been told why.
  bool Start(const std::string& folder);
  void Stop() { folder_.Stop(); }

 private:
  void postToUserInterface(std::function<void()> work) override;
  void printImage(const std::string& path, const HotFolderPrintSize& size) override;
  void showMisnamedImage(std::string_view text) override;
  void watcherFailed(std::string_view text) override;
  // Shown after the current work, so the watcher is not held while the message is open.
  void ShowErrorLater(std::string text);

  WorkstationApp& app_;
  PrintCommand& print_;
  HotFolder folder_{*this};
};
