#pragma once
// The plug-in's two dialogs as the exports run them on the host's application: the
// settings dialog and the port dialog (a thin shell over PortSetupModel).

#include <QDialog>

#include <cstdint>
#include <optional>
#include <span>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/port_setup.h"
#include "foundation/records/calibration_list_entry.h"

class QLineEdit;
class QRadioButton;

namespace heron {

// 1 with the record rewritten on OK, 0 on Cancel (the record as it was).
int EditSettings(std::span<std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

class PortSetupDialog : public QDialog {
 public:
  explicit PortSetupDialog(PortSettings settings, QWidget* parent = nullptr);
  const PortSettings& settings() const { return model_.settings(); }

 private:
  void Show();

  PortSetupModel model_;
  QRadioButton* parallel_ = nullptr;
  QRadioButton* network_ = nullptr;
  QLineEdit* host_ = nullptr;
};

// Runs the port dialog modally over the host's active window: the edited settings, or
// nothing on Cancel.
std::optional<PortSettings> AskPortSettingsInDialog(const PortSettings& settings);

}  // namespace heron
