/*
 * Builds the atlas dialog's widgets over a ColorAtlas that holds every value. Each control's
 * operator signal calls the matching ColorAtlas handler, and showValues then copies the atlas's
 * whole state back into the controls. The page widget draws atlas->page() and reports its own page
 * changes through pageChanged; the atlas asks for redraws through its redraw hook. Timer ticks of
 * the services reach onTick, which hands the widget any blink step the atlas returns, and placed
 * pages are announced through layoutChanged.
 */
#include "caltools/atlas/colour_atlas_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "caltools/atlas/atlas_page_widget.h"
#include "caltools/atlas/atlas_range_widget.h"
#include "caltools/dialogs/qt_dialog_services.h"

namespace {

// A size box in whole millimetres from 0 to 100000.
QSpinBox* millimetres(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, 100000);
  box->setSuffix(" mm");
  return box;
}

}  // namespace

// services_ is declared before atlas_, so it is built first and the atlas receives a live
// reference; its tick callback forwards every id to onTick.
ColorAtlasDialog::ColorAtlasDialog(LayoutView& view, bool iccAvailable, QWidget* parent)
    : QDialog(parent),
      services_(std::make_unique<caltools::QtDialogServices>(this, [this](int id) { onTick(id); })),
      atlas_(std::make_unique<ColorAtlas>(view, *services_, iccAvailable)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Built-in Color Atlas");
  // build must run before the two hooks below, since it creates the pageWidget_ they use.
  build();
  atlas_->redraw = [this] { pageWidget_->Redraw(); };
  // A page changed in the widget itself first updates the atlas's page code, information text and
  // scroll position, then the controls show them.
  pageWidget_->pageChanged = [this] {
    atlas_->PageChanged();
    showValues();
  };
  showValues();
}

// Defined here, where QtDialogServices is a complete type, so the unique_ptr can destroy it.
ColorAtlasDialog::~ColorAtlasDialog() = default;

void ColorAtlasDialog::build() {
  pageWidget_ = new AtlasPageWidget(atlas_->page(), this);
  pageWidget_->setMinimumSize(420, 340);

  type_ = new QComboBox(this);
  type_->addItems({"Index", "Standard", "Extended", "Square", "Saturation"});
  pageCode_ = new QLineEdit(this);
  pageCode_->setMaxLength(static_cast<int>(ColorAtlas::kMaxPageCodeLength));
  gamma_ = new QComboBox(this);
  gamma_->setEditable(true);
  gamma_->addItems({"50", "70", "80", "100", "115", "125", "140"});
  rendering_ = new QComboBox(this);
  rendering_->addItems({"Paint", "ICC"});
  info_ = new QLabel(this);
  codeFormat_ = new QComboBox(this);
  secondCode_ = new QComboBox(this);
  font_ = new QComboBox(this);
  font_->addItems({"2", "3", "4", "5"});
  chipWidth_ = millimetres(this);
  chipHeight_ = millimetres(this);
  pageWidth_ = millimetres(this);
  pageHeight_ = millimetres(this);
  prefix_ = new QLineEdit(this);
  auto* insertPage = new QPushButton("Insert page", this);
  auto* insertPages = new QPushButton("Insert pages...", this);
  auto* close = new QPushButton("Close", this);

  auto* choice = new QFormLayout;
  choice->addRow("Atlas type", type_);
  choice->addRow("Page", pageCode_);
  choice->addRow("Gamma", gamma_);
  choice->addRow("Rendering", rendering_);
  choice->addRow("Code format", codeFormat_);
  choice->addRow("", secondCode_);
  choice->addRow("Font size", font_);
  choice->addRow("Code prefix", prefix_);
  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel("Chip size", this), 0, 0);
  sizes->addWidget(chipWidth_, 0, 1);
  sizes->addWidget(chipHeight_, 0, 2);
  sizes->addWidget(new QLabel("Page size", this), 1, 0);
  sizes->addWidget(pageWidth_, 1, 1);
  sizes->addWidget(pageHeight_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(insertPage);
  buttons->addWidget(insertPages);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* side = new QVBoxLayout;
  side->addLayout(choice);
  side->addLayout(sizes);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(pageWidget_, 1);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(info_);
  layout->addLayout(buttons);

  // activated comes only from the operator, so showValues setting the index never calls back into
  // the atlas.
  connect(type_, &QComboBox::activated, this, [this](int index) {
    atlas_->OnAtlasType(index);
    showValues();
  });
  // Enter in the page code is the dialog's default action.
  connect(pageCode_, &QLineEdit::returnPressed, this, [this] {
    atlas_->OnEnterPageCode(pageCode_->text().toStdString());
    showValues();
  });
  // Gamma reaches the atlas both from a chosen item and from typed text once editing ends; the
  // refill then shows the value the atlas kept, which may differ from what was typed.
  auto gammaChanged = [this] {
    atlas_->OnGamma(gamma_->currentText().toStdString());
    showValues();
  };
  connect(gamma_, &QComboBox::activated, this, gammaChanged);
  connect(gamma_->lineEdit(), &QLineEdit::editingFinished, this, gammaChanged);
  connect(rendering_, &QComboBox::activated, this, [this](int index) {
    atlas_->OnRendering(index);
    showValues();
  });
  // These four only store the values the placed pages take: no atlas handler and no refill follow.
  connect(codeFormat_, &QComboBox::activated, this, [this](int index) { atlas_->values.codeFormat = index; });
  connect(secondCode_, &QComboBox::activated, this, [this](int index) { atlas_->values.secondCode = index; });
  connect(font_, &QComboBox::activated, this, [this](int index) { atlas_->values.fontIndex = index; });
  connect(prefix_, &QLineEdit::textEdited, this, [this](const QString& text) { atlas_->values.codePrefix = text.toStdString(); });
  // Binds a size box to one ColorAtlas size handler through a member pointer; the refill follows
  // because one edit may change the other sizes as well.
  auto size = [this](QSpinBox* box, void (ColorAtlas::*edit)(int)) {
    connect(box, &QSpinBox::editingFinished, this, [this, box, edit] {
      (atlas_.get()->*edit)(box->value());
      showValues();
    });
  };
  size(chipWidth_, &ColorAtlas::OnChipWidth);
  size(chipHeight_, &ColorAtlas::OnChipHeight);
  size(pageWidth_, &ColorAtlas::OnPageWidth);
  size(pageHeight_, &ColorAtlas::OnPageHeight);
  // The application hears of the layout only when a page was placed.
  connect(insertPage, &QPushButton::clicked, this, [this] {
    if (atlas_->OnInsertPage()) layoutChanged();
  });
  connect(insertPages, &QPushButton::clicked, this, &ColorAtlasDialog::insertPages);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Enter belongs to the page code, never to a button.
  for (QPushButton* button : {insertPage, insertPages, close}) button->setAutoDefault(false);
}

// Copies the atlas's state into the controls with the six combo boxes blocked, so the refill emits
// none of their signals. Atlas type 5 has no item in the five-item type list, so the list shows no
// selection for it. The code format and second code lists are rebuilt from the atlas's current
// items before they take the stored indices.
void ColorAtlasDialog::showValues() {
  const ColorAtlas& atlas = *atlas_;
  const QSignalBlocker a(type_), b(gamma_), c(codeFormat_), d(secondCode_), e(font_), f(rendering_);
  type_->setCurrentIndex(atlas.atlasType() <= 4 ? atlas.atlasType() : -1);
  pageCode_->setText(QString::fromStdString(atlas.pageCodeText()));
  gamma_->setCurrentText(QString::fromStdString(atlas.gammaText()));
  gamma_->setEnabled(atlas.gammaEnabled());
  rendering_->setCurrentIndex(atlas.rendering());
  rendering_->setEnabled(atlas.renderingEnabled());
  info_->setText(QString::fromStdString(atlas.infoText()));
  codeFormat_->clear();
  for (const std::string& item : atlas.codeFormatItems()) codeFormat_->addItem(QString::fromStdString(item));
  codeFormat_->setCurrentIndex(atlas.values.codeFormat);
  secondCode_->clear();
  for (const std::string& item : atlas.secondCodeItems()) secondCode_->addItem(QString::fromStdString(item));
  secondCode_->setCurrentIndex(atlas.values.secondCode);
  font_->setCurrentIndex(atlas.values.fontIndex);
  chipWidth_->setValue(atlas.values.chipWidth);
  chipHeight_->setValue(atlas.values.chipHeight);
  pageWidth_->setValue(atlas.values.pageWidth);
  pageHeight_->setValue(atlas.values.pageHeight);
  prefix_->setText(QString::fromStdString(atlas.values.codePrefix));
}

// The range dialog runs inside OnInsertPages with the kind and gamma the atlas passes; the layout
// is reported changed only when at least one page was placed.
void ColorAtlasDialog::insertPages() {
  const int placed =
      atlas_->OnInsertPages([this](int kind, float gamma) { return RunAtlasRangeDialog(this, *services_, kind, gamma); });
  if (placed > 0) layoutChanged();
}

// The refill shows the page the search moved to; the blinking follows on the services' timer.
void ColorAtlasDialog::ShowNearest(int red, int green, int blue, int atlasKind) {
  atlas_->ShowNearest(red, green, blue, atlasKind);
  showValues();
}

void ColorAtlasDialog::onTick(int id) {
  // Only a step that OnTimer returns is painted.
  if (const std::optional<AtlasBlink> blink = atlas_->OnTimer(id)) pageWidget_->Blink(*blink);
}
