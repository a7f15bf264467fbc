#pragma once
// ColorBox: one cell of a reading grid, or a plain colour swatch, as a small widget. What it
// shows comes from SwatchAppearance (swatch_appearance.h); the widget paints it, advances the
// striped frame of a selected box at every repaint, reports clicks with its identifier and
// shows a patch's ink values, Lab and preview colour in its parent's title on a
// double-click.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caltools/swatch/swatch_appearance.h"

namespace caltools {

class ColorBox : public QWidget {
  Q_OBJECT

 public:
  ColorBox(int identifier, QWidget* parent);

  int identifier() const { return identifier_; }

  // The dialog's record, which outlives the box (null: a plain swatch).
  void setPatch(const PatchRecord* patch);
  void setOwnColour(RgbColour colour);
  void setWindowText(std::string text);
  void setBoxText(std::string text);
  // A selected box shows the moving stripes; its frame step grows by one at every repaint.
  void setSelected(bool selected);
  bool selected() const { return frameStep_ != 0; }
  // How a measured patch turns into a screen colour (by default the built-in sRGB profile).
  void setDisplayColour(DisplayColourOf displayColour);
  // The inks of the current calibration, asked on a double-click (none without one).
  void setInkNames(std::function<std::vector<std::string>()> inkNames);

  // The look the next repaint paints.
  SwatchLook look() const;

  // The small sans font of every box, 12 pixels high.
  static const QFont& boxFont();

 signals:
  // The left button was released on the box.
  void clicked(int identifier);
  // A double-click on a patch showed this text as the parent's title.
  void informationShown(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int identifier_;
  SwatchContent content_;
  int frameStep_ = 0;
  DisplayColourOf displayColour_;
  std::function<std::vector<std::string>()> inkNames_;
};

}  // namespace caltools
