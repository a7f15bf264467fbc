/*
 * Builds the transparent ink window from a TransparencyLogic and forwards every widget change to
 * it. The mode combo sets the mixing mode and reapplies the enabling rule, each link box sets its
 * channel's link, and each radio button selects that channel's pair of curves. The logic fills the
 * curve model once at construction, and from then on the widget holds the edited points. OK hands
 * the concentration text and that model back to the logic, which writes and saves them; a refused
 * save keeps the dialog open with the reason shown.
 */
#include "app/dialogs/transparency_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "calibration/object/klt_class.h"
#include "caltools/curves/curve_widget.h"

namespace {

// Fixed size of the curve window in pixels, passed to CurveWidget.
constexpr int kCurveWidth = 360;
constexpr int kCurveHeight = 260;

}  // namespace

TransparencyDialog::TransparencyDialog(KLT_CLASS& calibration, bool editable, QWidget* parent)
    : QDialog(parent), logic_(calibration, editable) {
  setWindowTitle(tr("Transparent ink management"));

  mode_ = new QComboBox;
  mode_->setObjectName(QStringLiteral("mixingMode"));
  // Items follow the order of kModeNames, so an item's index is the mode number the logic stores;
  // reordering the names changes which mode is saved.
  for (const char* name : TransparencyLogic::kModeNames) mode_->addItem(QString::fromLatin1(name));
  // The change signal is connected only after this, so showing the stored mode does not call
  // SetMixingMode.
  mode_->setCurrentIndex(logic_.mixingMode());
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int mode) {
    logic_.SetMixingMode(mode);
    ApplyModeRule();
  });

  auto* linkGroup = new QGroupBox(tr("Linked colors"));
  auto* linkLayout = new QVBoxLayout(linkGroup);
  auto* showGroup = new QGroupBox(tr("Show curve"));
  auto* showLayout = new QVBoxLayout(showGroup);
  // All eight boxes and buttons are always made, so links_ and shown_ hold no null entries; those
  // past the shown channel count are hidden with empty text, and ApplyModeRule never touches them.
  for (int channel = 0; channel < TransparencyLogic::kChannels; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    const bool shown = channel < logic_.shownChannels();
    auto* link = new QCheckBox(shown ? QString::fromStdString(logic_.LinkText(channel)) : QString());
    link->setObjectName(QStringLiteral("link%1").arg(channel));
    // A hidden box stays unticked whatever the logic holds.
    link->setChecked(shown && logic_.linked(channel));
    link->setVisible(shown);
    connect(link, &QCheckBox::toggled, this, [this, channel](bool on) { logic_.SetLinked(channel, on); });
    linkLayout->addWidget(link);
    links_[index] = link;

    auto* show = new QRadioButton(shown ? QString::number(channel + 1) : QString());
    show->setObjectName(QStringLiteral("curve%1").arg(channel));
    show->setVisible(shown);
    connect(show, &QRadioButton::clicked, this, [this, channel] { ShowCurve(channel); });
    showLayout->addWidget(show);
    shown_[index] = show;
  }

  // AddCurves must run before any ShowCurve, because ShowCurve selects slots 2i and 2i + 1 that
  // AddCurves creates.
  curves_ = new CurveWidget(kCurveWidth, kCurveHeight);
  logic_.AddCurves(curves_->model());

  concentration_ = new QLineEdit(QString::fromStdString(logic_.concentrationText()));
  concentration_->setObjectName(QStringLiteral("concentration"));
  auto* concentrationRow = new QHBoxLayout;
  concentrationRow->addWidget(new QLabel(tr("Maximum concentration")));
  concentrationRow->addWidget(concentration_);
  concentrationRow->addWidget(new QLabel(QStringLiteral("%")));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &TransparencyDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TransparencyDialog::reject);

  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(new QLabel(tr("Transparent mixing mode")));
  modeRow->addWidget(mode_);
  auto* middle = new QHBoxLayout;
  middle->addWidget(linkGroup);
  middle->addWidget(showGroup);
  middle->addWidget(curves_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(modeRow);
  layout->addLayout(middle);
  layout->addLayout(concentrationRow);
  layout->addWidget(buttons);

  // Needed once here, because the combo's signal fires only on later changes.
  ApplyModeRule();
  // With no channels there are no curves to select and no button is checked; otherwise the first
  // channel's pair is shown on opening.
  if (logic_.shownChannels() > 0) {
    shown_[0]->setChecked(true);
    ShowCurve(0);
  }
}

void TransparencyDialog::ApplyModeRule() {
  const bool enabled = logic_.linksEnabled();
  for (int channel = 0; channel < logic_.shownChannels(); ++channel) {
    // A box is enabled only when the mode allows links and the channel may be ticked; in double
    // penetration mode every box is disabled but keeps its tick, and Ok still writes those ticks.
    links_[static_cast<std::size_t>(channel)]->setEnabled(enabled && logic_.LinkCheckable(channel));
    shown_[static_cast<std::size_t>(channel)]->setEnabled(enabled);
  }
  curves_->setEnabled(enabled);
}

void TransparencyDialog::ShowCurve(int channel) {
  TransparencyLogic::ShowCurve(curves_->model(), channel);
  curves_->update();
}

void TransparencyDialog::accept() {
  // On failure the logic has already restored the calibration, so returning here lets the operator
  // correct the field and press OK again.
  const platform::Status saved = logic_.Ok(concentration_->text().toStdString(), curves_->model());
  if (!saved) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(saved.error()));
    return;
  }
  QDialog::accept();
}

// True only when OK's save succeeded; Cancel or closing the window gives false.
bool RunTransparencyDialog(KLT_CLASS& calibration, bool editable, QWidget* parent) {
  TransparencyDialog dialog(calibration, editable, parent);
  return dialog.exec() == QDialog::Accepted;
}
