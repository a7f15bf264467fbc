#pragma once
// The main window's colour page commands: the built-in colour atlas (one open at a time),
// opening a colour chart to place its pages, and the grid setup with its test page.

#include <QObject>
#include <QPointer>

#include <functional>

class ColorAtlasDialog;
class QWidget;
class WorkstationApp;

inline constexpr int kOpenColorChartCommand = 32816;

// A child of the main window; an atlas still open closes with it.
class ColourPageCommands : public QObject {
 public:
  // `pageChanged` is told when pages were placed or the grid changed.
  ColourPageCommands(WorkstationApp& app, QWidget* window, std::function<void()> pageChanged);
  ~ColourPageCommands() override;

  // "Color atlas" (F3): opens the atlas in the editions that have it, unless it is open.
  void OpenColorAtlas();
  // The colour search's "Show in ... Atlas": an atlas that is not open yet opens on the
  // nearest chip of the Standard (1) or Extended (2) atlas; an open one stays as it is.
  void ShowInAtlas(int red, int green, int blue, int atlasKind);
  // "Open color chart...": a chart file placed page by page through "Load Color chart".
  void OpenColorChart();
  // "Grid setup..." (Ctrl+G).
  void GridSetup();

  // The open atlas, or null.
  ColorAtlasDialog* openAtlas() const;

 private:
  // Null when the atlas is open already.
  ColorAtlasDialog* CreateAtlas();

  WorkstationApp& app_;
  QWidget* window_;
  std::function<void()> pageChanged_;
  QPointer<ColorAtlasDialog> atlas_;  // cleared when the atlas closes and deletes itself
};
