// Draws the workstation's start-up picture, SplashTessaro.png: the product name on a
// rounded panel with soft transparent edges, 800 x 400 pixels. Usage: splash_picture <output.png>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: splash_picture <output.png>\n");
    return 2;
  }
  // Text needs the font machinery of an application; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  QImage picture(800, 400, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath panel;
  panel.addRoundedRect(QRectF(20, 20, 760, 360), 40, 40);
  QLinearGradient ink(0, 20, 800, 380);
  ink.setColorAt(0.0, QColor(0, 160, 200));
  ink.setColorAt(0.5, QColor(200, 0, 140));
  ink.setColorAt(1.0, QColor(240, 200, 0));
  painter.fillPath(panel, ink);

  // Three overlapping ink drops, the printing inks' colours.
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  const QColor drops[] = {QColor(0, 174, 239, 200), QColor(236, 0, 140, 200), QColor(255, 242, 0, 200)};
  for (int i = 0; i < 3; ++i) {
    painter.setBrush(drops[i]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(130 + i * 45, 200 + (i == 1 ? -40 : 20)), 70, 70);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  QFont title("Sans", 64, QFont::Bold);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(300, 120, 460, 110), Qt::AlignLeft | Qt::AlignVCenter, "Tessaro II");
  QFont subtitle("Sans", 15);
  painter.setFont(subtitle);
  painter.drawText(QRectF(305, 230, 460, 50), Qt::AlignLeft | Qt::AlignVCenter, "Colour-managed large-format printing");
  painter.end();

  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "splash_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
