#pragma once
// What widget tests share: answering a modal window once it shows (dialogs run their own
// event loop, so the answer is posted before the call that opens one), and the folder
// where screenshots are kept as test artefacts.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace widget_testing {

// Runs `answer` on the next modal window (a message box or a dialog) once it shows.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start(10);
}

// $TESSARO_TEST_ARTEFACTS, else `fallback` (the build tree's folder), made on first use.
inline std::filesystem::path ArtefactFolder(const std::filesystem::path& fallback) {
  const char* chosen = std::getenv("TESSARO_TEST_ARTEFACTS");
  std::filesystem::path folder = chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : fallback;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace widget_testing
