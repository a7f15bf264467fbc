/*
 * Implements the image layer's dialog calls on a QFileDialog, keeping their state in one
 * function-local DialogLayer. The owner and options set beforehand apply to every later dialog.
 * PXF_OpenFileDialog shows a dialog and keeps its whole selection, and PXF_GetNextPathname then
 * hands out the files after the first, one per call.
 */
#include "app/dialogs/image_file_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <filesystem>

#include "platform/byte_order.h"

namespace {

// The state of the image layer's dialogs: one owner, the options and the selection of
// the last dialog, as the layer's callers expect them.
struct DialogLayer {
  // QPointer turns null when the owner window is destroyed, so a later dialog then gets no parent
  // instead of a dangling one.
  QPointer<QWidget> owner;
  int options = 0;
  QStringList selection;
  // Index of the next file for PXF_GetNextPathname; the dialog call itself returns the first file,
  // so this is 1 after a choice.
  qsizetype next = 0;
};

DialogLayer& Layer() {
  static DialogLayer layer;
  return layer;
}

// "TIFF Image format (*.tif *.tiff)"
QString FilterOf(const ImageFileType& type) {
  QString patterns = QString::fromStdString(type.patterns);
  // Qt name filters separate their patterns with spaces, so "*.tif|*.tiff" becomes "*.tif *.tiff".
  patterns.replace('|', ' ');
  return QString::fromStdString(type.name) + " (" + patterns + ")";
}

}  // namespace

void PXF_SetOwnerWindow(QWidget* owner) { Layer().owner = owner; }

void PXF_OpenFileDialogOptions(int options) { Layer().options = options; }

int PXF_OpenFileDialog(std::string_view title, std::string& path, std::span<std::uint8_t, kOpenDialogStateLength> state,
                       const std::vector<ImageFileType>& types) {
  DialogLayer& layer = Layer();
  // Cleared before the dialog runs, so a cancelled dialog leaves no earlier selection for
  // PXF_GetNextPathname.
  layer.selection.clear();
  layer.next = 0;

  QStringList filters;
  for (const ImageFileType& type : types) filters << FilterOf(type);
  const QString folder = QString::fromStdString(std::filesystem::path(path).parent_path().string());
  QFileDialog dialog(layer.owner, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), folder);
  dialog.setObjectName("imageFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((layer.options & kPxfDialogMultipleFiles) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  const auto chosenType = platform::loadLE<std::int32_t>(state, 0);
  // A filter is preselected only for an index within the offered list; an index out of range
  // leaves Qt's default.
  if (chosenType >= 0 && chosenType < filters.size()) dialog.selectNameFilter(filters[chosenType]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;

  // indexOf gives -1 when the chosen filter matches none offered; that value is stored and skipped
  // at the next opening.
  platform::storeLE<std::int32_t>(state, 0, static_cast<std::int32_t>(filters.indexOf(dialog.selectedNameFilter())));
  layer.selection = dialog.selectedFiles();
  path = layer.selection.front().toStdString();
  // The first file goes back through path, so the first file PXF_GetNextPathname returns is the
  // second one.
  layer.next = 1;
  return 1;
}

bool PXF_GetNextPathname(std::string& path) {
  DialogLayer& layer = Layer();
  if (layer.next >= layer.selection.size()) return false;
  path = layer.selection[layer.next++].toStdString();
  return true;
}
