/*
 * Builds the chart manager window. Every control change is passed to ChartManager, and Show then
 * rewrites every control from the manager's shown chart. The showing_ flag is set while
 * FillChartList and Show fill controls from code, so the change signals this raises are ignored. A
 * refusal message is shown only after Show has put back the value the manager kept. The preview
 * asks the manager for its cells on every paint. OK saves through the manager.
 */
#include "caltools/chart_manager/chart_manager_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "caltools/dialogs/qt_dialog_services.h"

namespace chart_manager {

// The previewed page, drawn afresh on every paint from the manager's cells.
class ChartPreview : public QWidget {
 public:
  explicit ChartPreview(const ChartManager& manager) : manager_(manager) {
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  // The grey fill is all that shows when PreviewCells returns nothing, which happens without a
  // chart or when the widget is too small.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    for (const PreviewCell& cell : manager_.PreviewCells(width(), height()))
      painter.fillRect(cell.left, cell.top, cell.width, cell.height, QColor(cell.red, cell.green, cell.blue));
  }

 private:
  const ChartManager& manager_;
};

namespace {

// The order follows the enum values, so static_cast<int> of an Axis or RangeField indexes
// channels_, ranges_, axisNames and the grid columns.
constexpr Axis kAxes[] = {Axis::kX, Axis::kY, Axis::kPage};
constexpr RangeField kFields[] = {RangeField::kStart, RangeField::kEnd, RangeField::kSteps};

// The text is trimmed and parsed as a base-10 int. Empty text, non-digits or an out-of-range
// number give nullopt, so the caller keeps the previous value.
std::optional<int> IntegerOf(const QLineEdit* field) {
  bool ok = false;
  const int value = field->text().trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

// ownServices_ is declared before services_, so it is built first and services_ can bind to it
// when no services are passed in.
ChartManagerDialog::ChartManagerDialog(KLT_CLASS& calibration, ChartPrinter& printer, QWidget* parent,
                                       caltools::DialogServices* services)
    : QDialog(parent),
      ownServices_(services ? nullptr : std::make_unique<caltools::QtDialogServices>(this, [](int) {})),
      services_(services ? *services : *ownServices_),
      printer_(printer),
      manager_(calibration) {
  setWindowTitle("Color chart manager");
  // The default asks through the modal chart-name window; Cancel gives nullopt.
  askChartName = [this]() -> std::optional<std::string> {
    caltools::ChartNameDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chartName();
  };
  // autoDefault is off so Enter never clicks a button. Each button is kept in buttons_, and
  // button() and Show find it by its caption, so a changed caption must change there too.
  const auto makeButton = [this](const QString& caption, auto slot) {
    auto* button = new QPushButton(caption);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    buttons_.push_back(button);
    return button;
  };

  charts_ = new QComboBox;
  // Index -1 arrives when FillChartList clears the list.
  connect(charts_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    manager_.SelectChart(index);
    Show();
  });
  auto* chartRow = new QHBoxLayout;
  chartRow->addWidget(new QLabel("Chart"));
  chartRow->addWidget(charts_, 1);
  chartRow->addWidget(makeButton("New chart ...", &ChartManagerDialog::NewChart));
  chartRow->addWidget(makeButton("Delete current", [this] {
    manager_.DeleteChart();
    FillChartList();
    Show();
  }));

  auto* axes = new QGridLayout;
  const char* headers[] = {"Channel", "Start", "End", "Steps"};
  for (int column = 0; column < 4; ++column) axes->addWidget(new QLabel(headers[column]), 0, column + 1);
  const char* axisNames[] = {"X", "Y", "Page"};
  QStringList channelNames;
  for (const std::string& name : manager_.channelNames()) channelNames << QString::fromStdString(name);
  for (Axis axis : kAxes) {
    const int a = static_cast<int>(axis);
    axes->addWidget(new QLabel(axisNames[a]), a + 1, 0);
    QComboBox* box = channels_[a] = new QComboBox;
    if (axis == Axis::kPage) box->addItem("None");
    box->addItems(channelNames);
    connect(box, &QComboBox::currentIndexChanged, this, [this, axis](int index) {
      if (showing_ || index < 0) return;
      const auto refused = manager_.ChooseChannel(axis, axis == Axis::kPage ? index - 1 : index);
      // Show runs first so a refused channel is back in the combo before the message box opens.
      Show();
      Refused(refused);
    });
    axes->addWidget(box, a + 1, 1);
    for (RangeField field : kFields) {
      QLineEdit* edit = ranges_[a][static_cast<int>(field)] = new QLineEdit;
      connect(edit, &QLineEdit::editingFinished, this, [this, axis, field] { RangeEdited(axis, field); });
      axes->addWidget(edit, a + 1, 2 + static_cast<int>(field));
    }
  }

  codeModes_ = new QButtonGroup(this);
  auto* codeRow = new QHBoxLayout;
  const char* modeNames[] = {"Numerical", "Page.Row.Column", "Head Density"};
  // The button ids 0 to 2 are the CodeMode values: CodeEdited casts checkedId to CodeMode, and
  // Show looks the button up by shown.codeMode.
  for (int mode = 0; mode < 3; ++mode) {
    auto* radio = new QRadioButton(modeNames[mode]);
    codeModes_->addButton(radio, mode);
    codeRow->addWidget(radio);
  }
  // idClicked comes only from clicks, not from setChecked in Show.
  connect(codeModes_, &QButtonGroup::idClicked, this, [this] { CodeEdited(); });
  codeStart_ = new QLineEdit;
  codeStep_ = new QLineEdit;
  for (QLineEdit* edit : {codeStart_, codeStep_})
    connect(edit, &QLineEdit::editingFinished, this, [this] { CodeEdited(); });
  codeRow->addWidget(new QLabel("Start from"));
  codeRow->addWidget(codeStart_);
  codeRow->addWidget(new QLabel("Step"));
  codeRow->addWidget(codeStep_);

  preview_ = new ChartPreview(manager_);
  pageText_ = new QLabel;
  auto* pageColumn = new QVBoxLayout;
  pageColumn->addWidget(pageText_);
  pageColumn->addWidget(makeButton("Up", [this] {
    manager_.PageUp();
    Show();
  }));
  pageColumn->addWidget(makeButton("Down", [this] {
    manager_.PageDown();
    Show();
  }));
  pageColumn->addStretch();
  auto* previewRow = new QHBoxLayout;
  previewRow->addWidget(preview_, 1);
  previewRow->addLayout(pageColumn);
  pageSize_ = new QLabel;

  auto* commands = new QHBoxLayout;
  commands->addWidget(makeButton("Export ...", &ChartManagerDialog::Export));
  // Prints pages 0 to pageCount()-1, one page without a page channel; the result of
  // PrintChartPages is not used.
  commands->addWidget(makeButton("Print all pages", [this] {
    manager_.PrintChartPages(printer_, 0, manager_.pageCount() - 1);
  }));
  commands->addWidget(makeButton("Print current", [this] {
    manager_.PrintChartPages(printer_, manager_.previewPage(), manager_.previewPage());
  }));
  commands->addStretch();
  commands->addWidget(makeButton("OK", &ChartManagerDialog::accept));
  commands->addWidget(makeButton("Cancel", &ChartManagerDialog::reject));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(chartRow);
  layout->addLayout(axes);
  layout->addLayout(codeRow);
  layout->addLayout(previewRow, 1);
  layout->addWidget(pageSize_);
  layout->addLayout(commands);
  FillChartList();
  Show();
}

ChartManagerDialog::~ChartManagerDialog() {
  // The field holding the focus ends its editing while the children go, when this window
  // is no longer there to take it.
  for (QWidget* child : findChildren<QWidget*>()) child->blockSignals(true);
}

QWidget* ChartManagerDialog::preview() const { return preview_; }

// A linear search by exact caption; an unknown caption gives nullptr, and Show dereferences the
// result unchecked.
QPushButton* ChartManagerDialog::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

// With no charts, currentIndex() is -1, which leaves the combo with no selection.
void ChartManagerDialog::FillChartList() {
  showing_ = true;
  charts_->clear();
  for (const SpotChartDef& chart : manager_.charts()) charts_->addItem(QString::fromStdString(chart.name));
  charts_->setCurrentIndex(manager_.currentIndex());
  showing_ = false;
}

// Every control from the manager: after a refusal this puts the previous value back.
void ChartManagerDialog::Show() {
  showing_ = true;
  const SpotChartDef& shown = manager_.shown();
  const bool parameters = manager_.parametersEnabled();
  // The chart list is disabled when there is no chart to choose.
  charts_->setEnabled(parameters);
  const int channels[] = {shown.xChannel, shown.yChannel, shown.pageChannel + 1};
  for (Axis axis : kAxes) {
    const int a = static_cast<int>(axis);
    channels_[a]->setCurrentIndex(channels[a]);
    channels_[a]->setEnabled(parameters);
    for (RangeField field : kFields) {
      QLineEdit* edit = ranges_[a][static_cast<int>(field)];
      edit->setText(QString::number(RangeValue(shown, axis, field)));
      edit->setEnabled(parameters);
    }
  }
  // If no button has the mode's id, the previous check stays.
  if (QAbstractButton* mode = codeModes_->button(shown.codeMode)) mode->setChecked(true);
  for (QAbstractButton* mode : codeModes_->buttons()) mode->setEnabled(parameters);
  codeStart_->setText(QString::number(shown.codeStart));
  codeStep_->setText(QString::number(shown.codeStep));
  codeStart_->setEnabled(parameters);
  codeStep_->setEnabled(parameters);
  // Up and Down need both a chart and a page channel.
  const bool pages = parameters && manager_.pageButtonsEnabled();
  button("Up")->setEnabled(pages);
  button("Down")->setEnabled(pages);
  // Without a chart there is nothing to delete, export or print.
  for (const char* command : {"Delete current", "Export ...", "Print all pages", "Print current"})
    button(command)->setEnabled(manager_.hasCharts());
  pageText_->setText(QString::fromStdString(manager_.PreviewPageText()));
  pageSize_->setText(QString::fromStdString(manager_.PageSizeText(printer_.LayoutWidthMm())));
  preview_->update();
  showing_ = false;
}

void ChartManagerDialog::Refused(const std::optional<std::string>& message) {
  if (message)
    services_.ShowMessage(*message, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
}

void ChartManagerDialog::RangeEdited(Axis axis, RangeField field) {
  if (showing_) return;
  // A text that is no number keeps the previous value.
  std::optional<std::string> refused;
  // With no number, refused stays empty and Show alone restores the field.
  if (std::optional<int> value = IntegerOf(rangeField(axis, field))) refused = manager_.SetRange(axis, field, *value);
  // The field shows the value kept before the message takes the focus, so the focus leaving
  // it again finds nothing to refuse.
  Show();
  Refused(refused);
}

void ChartManagerDialog::CodeEdited() {
  if (showing_ || !manager_.hasCharts()) return;
  const SpotChartDef& shown = manager_.shown();
  // checkedId is -1 when no radio is checked, which keeps the shown mode.
  const int mode = codeModes_->checkedId() < 0 ? shown.codeMode : codeModes_->checkedId();
  // A start or step field that is not a number keeps the shown value, so one bad field does not
  // block the other or the mode.
  manager_.SetCodeMode(static_cast<CodeMode>(mode), IntegerOf(codeStart_).value_or(shown.codeStart),
                       IntegerOf(codeStep_).value_or(shown.codeStep));
  Show();
}

void ChartManagerDialog::NewChart() {
  const std::optional<std::string> name = askChartName();
  // An empty name is taken as a change of mind.
  if (!name || name->empty()) return;
  // The list is refilled before Show so a new chart appears and is selected. On a refusal the list
  // is rebuilt unchanged.
  const auto refused = manager_.NewChart(*name);
  FillChartList();
  Show();
  Refused(refused);
}

void ChartManagerDialog::Export() {
  // This repeats the check even though the button is disabled without a chart.
  if (!manager_.hasCharts()) return;
  caltools::FileRequest request;
  request.filter = kExportFilter;
  request.defaultExtension = "xcd";
  request.initialName = manager_.ExportFileName();
  request.overwritePrompt = true;
  // nullopt means the user cancelled the save dialog, which is silent.
  const std::optional<std::string> path = services_.ChooseFileToSave(request);
  if (!path) return;
  if (std::optional<std::string> failed = manager_.ExportChartFile(*path))
    services_.ShowMessage(*failed, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
}

void ChartManagerDialog::accept() {
  if (!manager_.Save()) {
    // The calibration's own error text is preferred; the fixed text covers an empty one. The
    // window stays open on failure.
    std::string why = GetCalibrationError();
    if (why.empty()) why = "The color charts cannot be saved!";
    services_.ShowMessage(why, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
    return;
  }
  QDialog::accept();
}

void ChartManagerDialog::keyPressEvent(QKeyEvent* event) {
  // Moving the focus ends editing in a line edit, so its editingFinished handler commits the
  // value, as leaving the field by mouse would.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace chart_manager
