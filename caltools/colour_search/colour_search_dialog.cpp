/*
 * Builds the colour search window over a ColourSearch and keeps the two in step. Each input or
 * command copies all typed text into the search's fields with TakeFields, runs one search
 * operation, then redraws every widget from the search's state with ShowState. The callback given
 * to services_ passes each tick id to the search and redraws, so instrument readings appear
 * without any user input. Each swatch is a stacked widget with one page per SearchSwatch kind.
 * RunColourSearch shows the dialog modally with the process's instrument layer.
 */
#include "caltools/colour_search/colour_search_dialog.h"
#include "caltools/colour_search/notation_edits.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "caltools/swatch/color_box.h"

namespace caltools {
namespace {

// Sizes in pixels: the side of each square swatch place, and the pixmap sizes of the chart lookup
// icon and the out-of-gamut warning.
constexpr int kSwatchSize = 96;
constexpr int kChartIconSize = 16;
constexpr int kWarningIconSize = 32;

// The swatch place's pages.
enum SwatchPage { kColourPage = 0, kPatternPage, kTextPage, kEmptyPage };

// Qt's fromStdString reads the search's texts as UTF-8.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// Each edit gets an object name and a fixed width in pixels, 56 unless one is given.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int width = 56) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  return edit;
}

// Only the colour kind touches the ColorBox; the other kinds just switch page, so the box keeps
// its last colour while hidden. The page indices only work while SwatchPlace adds its pages in the
// SwatchPage order.
void ShowSwatch(QStackedWidget* place, ColorBox* colour, const SearchSwatch& swatch) {
  switch (swatch.kind) {
    case SearchSwatch::Kind::kColour:
      colour->setOwnColour(swatch.colour);
      place->setCurrentIndex(kColourPage);
      break;
    case SearchSwatch::Kind::kNotFoundPattern: place->setCurrentIndex(kPatternPage); break;
    case SearchSwatch::Kind::kIccNotAvailable: place->setCurrentIndex(kTextPage); break;
    case SearchSwatch::Kind::kEmpty: place->setCurrentIndex(kEmptyPage); break;
  }
}

}  // namespace

// Adds the four pages in SwatchPage order. Both out-parameters are set: the first page's box is
// handed back so ShowSwatch can recolour it, and the stack itself is returned for the layout.
QWidget* ColourSearchDialog::SwatchPlace(QStackedWidget*& stack, ColorBox*& colour, const char* name) {
  stack = new QStackedWidget(this);
  stack->setObjectName(name);
  stack->setFixedSize(kSwatchSize, kSwatchSize);
  colour = new ColorBox(0, stack);
  stack->addWidget(colour);
  stack->addWidget(new ColorBox(0, stack));  // no colour: the cross hatch
  auto* text = new QLabel(tr("ICC not available"), stack);
  text->setAlignment(Qt::AlignCenter);
  stack->addWidget(text);
  stack->addWidget(new QWidget(stack));
  return stack;
}

ColourSearchDialog::ColourSearchDialog(KLT_CLASS& calibration, std::unique_ptr<SpotInstrument> instrument,
                                       AtlasMarker showInAtlas, QWidget* parent)
    : QDialog(parent), services_(this, [this](int id) {
        // Every tick redraws the whole dialog, not just what the tick changed.
        search_->Tick(id);
        ShowState();
      }) {
  // services_ is declared before search_, so it is already constructed when it is passed in here.
  search_ = std::make_unique<ColourSearch>(calibration, services_, std::move(instrument), std::move(showInAtlas));

  // The input modes.
  auto* modeBox = new QGroupBox(tr("Input"), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  modes_ = new QButtonGroup(this);
  // A name's position here becomes its button id. That id is cast straight to SearchMode, and
  // ShowState reads buttons 3 and 4 as Lab and LCh, so this order must match SearchMode.
  const char* modeNames[] = {"RGB", "Corvane", "PhotoShop", "Lab", "LCh", "Channels", "Color name"};
  for (int mode = 0; mode < 7; ++mode) {
    auto* radio = new QRadioButton(tr(modeNames[mode]), modeBox);
    radio->setObjectName(QStringLiteral("mode%1").arg(mode));
    modes_->addButton(radio, mode);
    modeLayout->addWidget(radio);
  }

  // The notations.
  auto* values = new QGridLayout;
  // The grid has one row per notation: the label in column 0 and the edits in columns 1 to 3, with
  // the code and hex edits spanning two columns.
  red_ = NewEdit(this, "red");
  green_ = NewEdit(this, "green");
  blue_ = NewEdit(this, "blue");
  code_ = NewEdit(this, "code", 90);
  hex_ = NewEdit(this, "hex", 90);
  values->addWidget(new QLabel("RGB", this), 0, 0);
  values->addWidget(red_, 0, 1);
  values->addWidget(green_, 0, 2);
  values->addWidget(blue_, 0, 3);
  values->addWidget(new QLabel("Corvane", this), 1, 0);
  values->addWidget(code_, 1, 1, 1, 2);
  values->addWidget(new QLabel("PhotoShop", this), 2, 0);
  values->addWidget(hex_, 2, 1, 1, 2);
  values->addWidget(new QLabel("Lab", this), 3, 0);
  values->addWidget(new QLabel("LCh", this), 4, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    lab_[i] = NewEdit(this, QStringLiteral("lab%1").arg(i), 70);
    lch_[i] = NewEdit(this, QStringLiteral("lch%1").arg(i), 70);
    values->addWidget(lab_[i], 3, static_cast<int>(i) + 1);
    values->addWidget(lch_[i], 4, static_cast<int>(i) + 1);
  }

  // The inks: the channel values and each ink's percentages in paint and ICC rendering.
  auto* inkBox = new QGroupBox(tr("Channels"), this);
  auto* inks = new QGridLayout(inkBox);
  inks->addWidget(new QLabel(tr("Paint"), inkBox), 0, 2);
  inks->addWidget(new QLabel(tr("ICC"), inkBox), 0, 3);
  // Row 0 holds the Paint and ICC headers, so ink i sits on row i + 1. Its four cells are the code
  // label, the channel edit, the paint text and the ICC text.
  for (std::size_t i = 0; i < kSearchInks; ++i) {
    const int row = static_cast<int>(i) + 1;
    inkCodes_[i] = new QLabel(inkBox);
    inkCodes_[i]->setObjectName(QStringLiteral("inkCode%1").arg(i));
    channels_[i] = NewEdit(inkBox, QStringLiteral("channel%1").arg(i), 48);
    paintTexts_[i] = new QLabel(inkBox);
    paintTexts_[i]->setObjectName(QStringLiteral("paintText%1").arg(i));
    iccTexts_[i] = new QLabel(inkBox);
    iccTexts_[i]->setObjectName(QStringLiteral("iccText%1").arg(i));
    inks->addWidget(inkCodes_[i], row, 0);
    inks->addWidget(channels_[i], row, 1);
    inks->addWidget(paintTexts_[i], row, 2);
    inks->addWidget(iccTexts_[i], row, 3);
  }

  // A colour name from a chart.
  auto* nameBox = new QGroupBox(tr("Color name"), this);
  auto* nameLayout = new QGridLayout(nameBox);
  name_ = NewEdit(nameBox, "name", 160);
  chooseChart_ = new QPushButton(tr("Chart ..."), nameBox);
  chooseChart_->setObjectName("chooseChart");
  chartPath_ = new QLabel(nameBox);
  chartPath_->setObjectName("chartPath");
  chartIcon_ = new QLabel(nameBox);
  chartIcon_->setObjectName("chartIcon");
  chartIcon_->setFixedSize(kChartIconSize, kChartIconSize);
  status_ = new QLabel(nameBox);
  status_->setObjectName("status");
  nameLayout->addWidget(name_, 0, 0, 1, 2);
  nameLayout->addWidget(chooseChart_, 0, 2);
  nameLayout->addWidget(chartIcon_, 1, 0);
  nameLayout->addWidget(chartPath_, 1, 1, 1, 2);
  nameLayout->addWidget(status_, 2, 0, 1, 3);

  // The swatches, the result and the commands.
  auto* swatches = new QHBoxLayout;
  swatches->addWidget(SwatchPlace(paintPlace_, paintColour_, "paintSwatch"));
  swatches->addWidget(SwatchPlace(iccPlace_, iccColour_, "iccSwatch"));
  outOfGamut_ = new QLabel(this);
  outOfGamut_->setObjectName("outOfGamut");
  // The warning icon is always created; ShowState hides or shows it from outOfGamut().
  outOfGamut_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kWarningIconSize));
  result_ = new QLabel(this);
  result_->setObjectName("result");
  result_->setMinimumWidth(260);
  proofInput_ = new QPushButton(tr("RGB ICC"), this);
  proofInput_->setObjectName("proofInput");
  auto* createChart = new QPushButton(tr("Create chart"), this);
  createChart->setObjectName("createChart");
  auto* standardAtlas = new QPushButton(tr("Show in Standard Atlas"), this);
  standardAtlas->setObjectName("standardAtlas");
  auto* extendedAtlas = new QPushButton(tr("Show in Extended Atlas"), this);
  extendedAtlas->setObjectName("extendedAtlas");
  auto* image = new QPushButton(tr("Image ..."), this);
  // The image button is disabled and has no connection.
  image->setEnabled(false);
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("close");
  // Enter only moves on to the next field, which evaluates the one left.
  close->setAutoDefault(false);
  for (QPushButton* button : {proofInput_, createChart, standardAtlas, extendedAtlas, image, chooseChart_})
    button->setAutoDefault(false);

  auto* commands = new QVBoxLayout;
  commands->addWidget(proofInput_);
  commands->addWidget(createChart);
  commands->addWidget(standardAtlas);
  commands->addWidget(extendedAtlas);
  commands->addWidget(image);
  commands->addStretch();
  commands->addWidget(close);

  auto* left = new QVBoxLayout;
  left->addWidget(outOfGamut_, 0, Qt::AlignLeft);
  left->addWidget(modeBox);
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addLayout(values);
  middle->addWidget(nameBox);
  middle->addLayout(swatches);
  middle->addWidget(result_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(middle);
  layout->addWidget(inkBox);
  layout->addLayout(commands);

  // idClicked passes the id given in addButton, which is the mode's index in modeNames.
  connect(modes_, &QButtonGroup::idClicked, this,
          [this](int mode) { Evaluated([&] { search_->SetInputMode(static_cast<SearchMode>(mode)); }); });
  // Leaving any notation or channel edit runs the same Evaluate. The name edit, by contrast, looks
  // up a chart colour.
  std::vector<QLineEdit*> inputs = {red_, green_, blue_, code_, hex_};
  inputs.insert(inputs.end(), lab_.begin(), lab_.end());
  inputs.insert(inputs.end(), lch_.begin(), lch_.end());
  inputs.insert(inputs.end(), channels_.begin(), channels_.end());
  for (QLineEdit* edit : inputs)
    connect(edit, &QLineEdit::editingFinished, this, [this] { Evaluated([&] { search_->Evaluate(); }); });
  connect(name_, &QLineEdit::editingFinished, this, [this] { Evaluated([&] { search_->FindChartColour(); }); });
  connect(chooseChart_, &QPushButton::clicked, this, [this] { Evaluated([&] { search_->ChooseChart(); }); });
  connect(proofInput_, &QPushButton::clicked, this, [this] {
    Evaluated([&] {
      // The search runs on the GUI thread, so the label has to be repainted on the spot to show
      // progress. The search writes the red value reached into resultText before each call, up to
      // 256 times.
      search_->FindProofInput([this] {
        result_->setText(Text(search_->resultText()));
        result_->repaint();
      });
    });
  });
  connect(createChart, &QPushButton::clicked, this, [this] { Evaluated([&] { search_->CreateVariationChart(); }); });
  // The atlas buttons skip Evaluated. They neither take the typed fields nor redraw afterwards.
  connect(standardAtlas, &QPushButton::clicked, this, [this] { search_->ShowInAtlas(1); });
  connect(extendedAtlas, &QPushButton::clicked, this, [this] { search_->ShowInAtlas(2); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // Open runs before exec shows the window. The caption is read only after it, and the first
  // ShowState fills every widget.
  search_->Open();
  setWindowTitle(Text(search_->caption()));
  ShowState();
}

ColourSearchDialog::~ColourSearchDialog() = default;

// Every operation reads what is typed first and shows everything afterwards.
void ColourSearchDialog::Evaluated(const std::function<void()>& operation) {
  TakeFields();
  operation();
  ShowState();
}

// Copies every edit's text, enabled or not, as plain strings. Parsing is left to the search
// operation that follows.
void ColourSearchDialog::TakeFields() {
  ColourSearchFields& f = search_->fields;
  NotationEdits{red_, green_, blue_, code_, hex_, lab_, lch_}.Take(f);
  for (std::size_t i = 0; i < kSearchInks; ++i) f.channels[i] = channels_[i]->text().toStdString();
  f.name = name_->text().toStdString();
}

// Every edit's text is rewritten from the fields, so whatever the search changed replaces what was
// typed. setText does not emit editingFinished, so this does not start another evaluation.
void ColourSearchDialog::ShowState() {
  const ColourSearchFields& f = search_->fields;
  const ColourSearchEnabled& on = search_->enabled();
  NotationEdits{red_, green_, blue_, code_, hex_, lab_, lch_}.Show(f, on);
  for (std::size_t i = 0; i < kSearchInks; ++i) {
    const int ink = static_cast<int>(i);
    channels_[i]->setText(Text(f.channels[i]));
    channels_[i]->setEnabled(on.channels[i]);
    inkCodes_[i]->setText(Text(search_->inkCode(ink)));
    paintTexts_[i]->setText(Text(search_->paintText(ink)));
    iccTexts_[i]->setText(Text(search_->iccText(ink)));
  }
  name_->setText(Text(f.name));
  name_->setEnabled(on.name);
  chooseChart_->setEnabled(on.name);
  chartPath_->setText(Text(f.chartPath));
  status_->setText(Text(search_->statusText()));
  // The icon is cleared before any lookup, then shows a tick or a critical sign for the last
  // result.
  switch (search_->chartLookup()) {
    case ChartLookup::kNotTried: chartIcon_->clear(); break;
    case ChartLookup::kFound:
      chartIcon_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(kChartIconSize));
      break;
    case ChartLookup::kNotFound:
      chartIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kChartIconSize));
      break;
  }
  // Ids 3 and 4 are Lab and LCh by the order of modeNames.
  modes_->button(3)->setEnabled(on.labMode);
  modes_->button(4)->setEnabled(on.lchMode);
  // button() returns null for an id with no radio, and then the checked radio is left as it was.
  if (QAbstractButton* chosen = modes_->button(static_cast<int>(search_->mode()))) chosen->setChecked(true);
  proofInput_->setEnabled(on.proofInput);
  result_->setText(Text(search_->resultText()));
  outOfGamut_->setVisible(search_->outOfGamut());
  ShowSwatch(paintPlace_, paintColour_, search_->paintSwatch());
  ShowSwatch(iccPlace_, iccColour_, search_->iccSwatch());
}

// exec blocks until the dialog closes, and the dialog is destroyed on return. The calibration only
// has to outlive this call.
void RunColourSearch(KLT_CLASS& calibration, QWidget* parent, AtlasMarker showInAtlas) {
  ColourSearchDialog dialog(calibration, MakeLayerInstrument(), std::move(showInAtlas), parent);
  dialog.exec();
}

}  // namespace caltools
