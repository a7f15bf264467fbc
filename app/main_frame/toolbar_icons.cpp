/*
 * Paints each toolbar command's picture with QPainter into a transparent pixmap and wraps it in an
 * icon. ToolbarIcon makes a pixmap twice the button size with a device pixel ratio of 2. It scales
 * the painter so that the 24-unit drawing grid fills the 16-pixel button, and sets a thin ink pen
 * as the default. Draw then switches on the command id and paints with the shared colours and the
 * Sheet, Printer and Magnifier helpers. A command that Draw does not know yields a null icon.
 */
#include "app/main_frame/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

#include "app/options/option_commands.h"
#include "layout/layout_command_state.h"

namespace {

// The pictures are drawn on a grid of 24 units and shown 16 pixels square, the size of the
// toolbar's buttons, at twice the density so that they stay sharp on a dense screen.
constexpr int kGrid = 24;
constexpr int kScale = 2;

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 90, 170);
const QColor kRed(200, 40, 40);
const QColor kGreen(40, 140, 60);
const QColor kYellow(235, 190, 60);
const QColor kGrey(150, 150, 150);

// A sheet with its top right corner folded.
void Sheet(QPainter& p, QRectF r) {
  // The fold is a third of the sheet's width. For the 14-unit-wide new-layout sheet it cuts about
  // 4.67 units off both the top and the right edge, and the two lines after the path outline the
  // folded flap.
  const qreal fold = r.width() / 3;
  QPainterPath sheet;
  sheet.moveTo(r.topLeft());
  sheet.lineTo(r.right() - fold, r.top());
  sheet.lineTo(r.right(), r.top() + fold);
  sheet.lineTo(r.bottomRight());
  sheet.lineTo(r.bottomLeft());
  sheet.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(sheet);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// A paper tray above a grey body, an output sheet, and a green lamp. The output sheet (y 15 to 21)
// is drawn after the body (y 9 to 18), so it lies over the body's lower part.
void Printer(QPainter& p) {
  p.setBrush(kPaper);
  p.drawRect(QRectF(7, 3, 10, 7));
  p.setBrush(kGrey);
  p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(7, 15, 10, 6));
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(18, 12), 1, 1);
}

void Magnifier(QPainter& p, bool plus) {
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(kInk, 1.6));
  p.drawLine(QPointF(7, 10), QPointF(13, 10));
  if (plus) p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

// Draws the command's picture; false for a command without one.
bool Draw(QPainter& p, int commandId) {
  using namespace command_ids;
  // Cases change the pen and brush without restoring them. Each icon gets its own painter, so a
  // change lasts only until that picture ends.
  switch (commandId) {
    case kNewLayout:
      Sheet(p, QRectF(5, 2, 14, 20));
      break;
    case kLoadLayout:
      p.setBrush(kYellow.darker(115));
      p.drawRect(QRectF(2, 5, 18, 15));
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(23, 10), QPointF(20, 20), QPointF(2, 20)}));
      break;
    case kSaveLayout:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(6, 3, 12, 7));
      p.setBrush(kGrey);
      p.drawRect(QRectF(7, 14, 10, 7));
      break;
    case kOpenImage:
      p.setBrush(QColor(170, 210, 240));
      p.drawRect(QRectF(2, 4, 20, 16));
      p.setBrush(kYellow);
      p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
      p.setBrush(kGreen);
      p.drawPolygon(QPolygonF({QPointF(2, 20), QPointF(9, 10), QPointF(15, 17), QPointF(17, 15), QPointF(22, 20)}));
      break;
    case kDelete:
      p.setPen(QPen(kRed, 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
    case kDuplicate:
      Sheet(p, QRectF(3, 2, 12, 15));
      Sheet(p, QRectF(9, 7, 12, 15));
      break;
    case option_command::kMultipleCopies:
      p.setBrush(kBlue);
      // Four 8-unit squares at 10-unit steps: columns start at x 3 and 13 and rows at y 3 and 13,
      // leaving 2-unit gaps.
      for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) p.drawRect(QRectF(3 + column * 10, 3 + row * 10, 8, 8));
      break;
    case kAutoPosition:
      p.setBrush(kBlue);
      p.drawRect(QRectF(2, 2, 12, 8));
      p.drawRect(QRectF(16, 2, 6, 12));
      p.drawRect(QRectF(2, 12, 7, 10));
      p.drawRect(QRectF(11, 16, 11, 6));
      break;
    case kZoomIn:
      Magnifier(p, true);
      break;
    case kZoomOut:
      Magnifier(p, false);
      break;
    case kSelectPrinter:
      Printer(p);
      break;
    case kPrinterProperties:
      // Three sliders.
      for (int line = 0; line < 3; ++line) {
        // The sliders lie at y 5, 12 and 19. Their 4-unit knobs start at x 6, 13 and 16, and are
        // centred on each line by the 2.5 offset.
        const qreal y = 5 + line * 7;
        p.drawLine(QPointF(3, y), QPointF(21, y));
        p.setBrush(kBlue);
        p.drawRect(QRectF(line == 1 ? 13 : line == 0 ? 6 : 16, y - 2.5, 4, 5));
      }
      break;
    case kPrint:
      Printer(p);
      p.setPen(QPen(kBlue, 1.2));
      p.drawLine(QPointF(9, 17.5), QPointF(15, 17.5));
      p.drawLine(QPointF(9, 19.5), QPointF(13, 19.5));
      break;
    case kPrintSequence:
      // Three jobs, one after the other.
      for (int job = 0; job < 3; ++job) Sheet(p, QRectF(2 + job * 6, 2 + job * 4, 10, 12));
      break;
    case kColorAtlas:
      // A colour wheel of six hues.
      for (int hue = 0; hue < 6; ++hue) {
        // drawPie takes angles in sixteenths of a degree. Slice n starts at n times 60 degrees and
        // spans 60, so the six slices close the circle.
        p.setBrush(QColor::fromHsv(hue * 60, 220, 230));
        p.drawPie(QRectF(2, 2, 20, 20), hue * 60 * 16, 60 * 16);
      }
      break;
    case kPrintedJobList:
      Sheet(p, QRectF(4, 2, 16, 20));
      for (int line = 0; line < 4; ++line) p.drawLine(QPointF(7, 8 + line * 3.5), QPointF(16, 8 + line * 3.5));
      break;
    case kGeneralSettings: {
      // A cog wheel.
      p.setBrush(kGrey);
      QPainterPath cog;
      constexpr int kTeeth = 8;
      // 16 points, pi/8 (22.5 degrees) apart, alternate between radius 10 at even steps (tooth
      // tips) and 7.5 at odd steps. Step 0 is at (22,12).
      for (int step = 0; step < kTeeth * 2; ++step) {
        const double angle = step * std::numbers::pi / kTeeth;
        const double radius = step % 2 == 0 ? 10 : 7.5;
        const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        if (step == 0) {
          cog.moveTo(point);
        } else {
          cog.lineTo(point);
        }
      }
      cog.closeSubpath();
      p.drawPath(cog);
      p.setBrush(kPaper);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    }
    case kAbout: {
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(2, 2, 20, 20));
      QFont font = p.font();
      font.setBold(true);
      font.setPixelSize(15);
      p.setFont(font);
      p.setPen(kPaper);
      p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("i"));
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace

QIcon ToolbarIcon(int commandId) {
  // 32 by 32 physical pixels at ratio 2 is 16 logical pixels. The transparent fill leaves only the
  // drawing visible.
  QPixmap pixmap(kToolbarIconSize * kScale, kToolbarIconSize * kScale);
  pixmap.setDevicePixelRatio(kScale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Scales by 16/24, about 0.667, so the grid's corner (24,24) lands on logical (16,16).
  painter.scale(static_cast<qreal>(kToolbarIconSize) / kGrid, static_cast<qreal>(kToolbarIconSize) / kGrid);
  painter.setPen(QPen(kInk, 1.2));
  // An unknown command returns a null icon here; the painter ends when it leaves scope.
  if (!Draw(painter, commandId)) return {};
  // Painting has to end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}
