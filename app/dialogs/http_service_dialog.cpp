/*
 * Draws the HTTP service controls with Qt widgets, while HttpServiceControls keeps every rule. The
 * panel passes Start, Stop and autostart clicks to the controls, then copies their text, icon
 * state, box and button states into the widgets. A QTimer owned by the panel calls tick every
 * kRefreshIntervalMs. The controls decide whether the status text is shown again, but the buttons
 * and icon are copied on each tick. The owner must call the controls' Open before building the
 * panel, as HttpServiceDialog does, because the panel's constructor shows their state at once.
 * WebServiceControl adapts web::HttpService to the interface the controls call.
 */
#include "app/dialogs/http_service_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/web/http_service.h"

namespace {

constexpr int kIconSize = 48;

// Converts by byte count, so a string_view without a terminating null converts whole.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Each override passes the call to the referenced web::HttpService unchanged; Status fills the
// text and returns whether it listens.
void WebServiceControl::Start() { service_.Start(); }
void WebServiceControl::Stop() { service_.Stop(); }
bool WebServiceControl::Status(std::string& text) const { return service_.Status(text); }

// The 40-unit globe sits 4 units in from each edge of the transparent square, so the 2-pixel
// outline stays inside the pixmap.
QPixmap HttpServiceIcon(bool listening) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF globe(4, 4, 40, 40);
  painter.setPen(QPen(listening ? QColor(0, 90, 30) : QColor(90, 90, 90), 2));
  painter.setBrush(listening ? QColor(60, 180, 90) : QColor(200, 200, 200));
  painter.drawEllipse(globe);
  // Meridians and parallels.
  painter.setBrush(Qt::NoBrush);
  // A narrow ellipse and a vertical line through the centre at 24 form the meridians; the equator
  // and two parallels lie 10 units above and below it.
  painter.drawEllipse(QRectF(16, 4, 16, 40));
  painter.drawLine(QPointF(24, 4), QPointF(24, 44));
  painter.drawLine(QPointF(4, 24), QPointF(44, 24));
  painter.drawLine(QPointF(8, 14), QPointF(40, 14));
  painter.drawLine(QPointF(8, 34), QPointF(40, 34));
  if (!listening) {
    painter.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    // The round-capped red stroke runs corner to corner and is drawn last, so it lies over the
    // grid.
    painter.drawLine(QPointF(10, 10), QPointF(38, 38));
  }
  return pixmap;
}

HttpServicePanel::HttpServicePanel(HttpServiceControls& controls, const Texts& texts, QWidget* parent)
    : QGroupBox(tr("HTTP service"), parent), controls_(controls) {
  icon_ = new QLabel(this);
  icon_->setObjectName("serviceIcon");
  icon_->setFixedSize(kIconSize, kIconSize);
  status_ = new QLabel(this);
  status_->setObjectName("serviceStatus");
  status_->setMinimumWidth(220);
  status_->setWordWrap(true);
  start_ = new QPushButton(texts.start, this);
  start_->setObjectName("startService");
  // Not auto-default, so Enter in a dialog that holds the panel does not press Start or Stop.
  start_->setAutoDefault(false);
  stop_ = new QPushButton(texts.stop, this);
  stop_->setObjectName("stopService");
  stop_->setAutoDefault(false);
  autostart_ = new QCheckBox(texts.autostart, this);
  autostart_->setObjectName("serviceAutostart");

  auto* grid = new QGridLayout(this);
  grid->addWidget(status_, 0, 0, 1, 2);
  grid->addWidget(icon_, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(start_, 1, 0);
  grid->addWidget(stop_, 1, 1);
  grid->addWidget(autostart_, 2, 0, 1, 3);

  // Start and Stop first put their passing text in the controls, and showState displays it at
  // once; the service's real state arrives at later ticks.
  connect(start_, &QPushButton::clicked, this, [this] {
    controls_.Start();
    showState();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    controls_.Stop();
    showState();
  });
  connect(autostart_, &QCheckBox::clicked, this, [this](bool on) {
    // A refused write leaves the controls' autostart unchanged, so after the warning the box is
    // set back to it, undoing the click's toggle.
    if (platform::Status written = controls_.SetAutostart(on); !written) {
      QMessageBox::warning(this, window()->windowTitle(), Text(written.error()));
      autostart_->setChecked(controls_.autostart());
    }
  });
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &HttpServicePanel::tick);
  // The first showState below fills the widgets at once instead of after the first 3-second
  // timeout.
  timer_->start(HttpServiceControls::kRefreshIntervalMs);
  showState();
}

void HttpServicePanel::tick() {
  if (controls_.Tick()) showState();
  // The buttons follow the service on every tick, shown again or not.
  start_->setEnabled(controls_.startEnabled());
  stop_->setEnabled(controls_.stopEnabled());
  // The icon is redrawn from the last read on every tick, while the status text changes only when
  // Tick returned true.
  icon_->setPixmap(HttpServiceIcon(controls_.iconListening()));
}

void HttpServicePanel::showState() {
  status_->setText(Text(controls_.shownText()));
  icon_->setPixmap(HttpServiceIcon(controls_.iconListening()));
  autostart_->setChecked(controls_.autostart());
  start_->setEnabled(controls_.startEnabled());
  stop_->setEnabled(controls_.stopEnabled());
}

HttpServiceDialog::HttpServiceDialog(HttpServiceControl& service, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), logic_(service, settings) {
  setWindowTitle(Text(HttpServiceLogic::kCaption));
  // Open reads the autostart setting and the service state before the panel is built, because the
  // panel's constructor shows them.
  logic_.controls().Open();
  panel_ = new HttpServicePanel(logic_.controls(), {tr("Start "), tr("Stop"), tr("Autostart with the software")}, this);
  auto* buttons = new QDialogButtonBox(this);
  // The button has the accept role, so pressing it ends the dialog. Nothing is stored on closing,
  // because the autostart box writes when clicked.
  buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole)->setObjectName("close");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  layout->addWidget(buttons);
}
