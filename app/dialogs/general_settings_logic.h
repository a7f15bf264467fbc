#pragma once
// "General settings": the page's printing width and space after printing, the unit of
// measure, whether to ask for repeat padding, the customer, the ink price and cost
// warning of the job lists, and the HTTP service controls (http_service_logic.h).
//
// The typed values take effect on OK. The repeat-padding box, the autostart box and the
// customer chosen in the customer list act at once.

#include <string>
#include <string_view>

#include "app/dialogs/http_service_logic.h"
#include "platform/result.h"
#include "platform/settings_store.h"

class LayoutView;

// The values the dialog's fields edit.
struct GeneralSettingsValues {
  bool askRepeatPadding = false;
  int spaceAfterPrinting = 0;  // mm: the page's BottomSpace
  int unit = 0;                // 0 millimetres, 1 inches, 2 centimetres, 3 metres
  int printingWidth = 0;       // mm: the page's PageWidth
  bool askEveryPrinting = false;
  int inkPrice = 0;            // per litre; 0 shows no costs
  double costWarning = 0;      // stored x 1000
};

class GeneralSettingsLogic {
 public:
  static constexpr std::string_view kCaption = "General settings";
  static constexpr std::string_view kNoCustomerText = "No customer selected";
  static constexpr std::string_view kCustomerText = "Current customer: ";
  // A printing width of this or less becomes this.
  static constexpr int kMinPrintingWidth = 100;
  static constexpr int kMaxLength = 100000;  // mm, printing width and space after printing
  static constexpr int kMaxInkPrice = 1000000;
  static constexpr double kMaxCostWarning = 1000000;

  // `unit` is the application's unit of measure, `mediaWidth` the bound printer's media
  // width in millimetres. The page and the settings store outlive the dialog.
  GeneralSettingsLogic(LayoutView& page, int unit, double mediaWidth, platform::SettingsStore& settings,
                       HttpServiceControl& service);

  // Opening: the values from the page, the unit and the settings; the service state.
  void Open();

  GeneralSettingsValues& values() { return values_; }
  const GeneralSettingsValues& values() const { return values_; }
  const std::string& customerName() const { return customerName_; }
  // "No customer selected" for "_None_", else "Current customer: <name>".
  const std::string& customerText() const { return customerText_; }
  HttpServiceControls& service() { return service_; }

  // The repeat-padding box clicked: the page's RepeatPadding and the setting at once.
  platform::Status SetAskRepeatPadding(bool ask);
  // The customer list closed, whichever way: the customer and "Ask every printing" as it
  // left them (it stores both on OK, neither on Cancel).
  void CustomerListClosed();
  // OK: the page's printing width (held to 100 mm .. the media width), space after
  // printing and repeat padding, the unit, and the settings of the customer and the
  // costs. The first settings write refused is returned (the others are still written).
  platform::Status OnOK();
  // The unit chosen, for the application after OK.
  int unit() const { return values_.unit; }

 private:
  void ReadCustomer();

  LayoutView& page_;
  const int unitAtOpening_;
  const double mediaWidth_;
  platform::SettingsStore& settings_;
  HttpServiceControls service_;
  GeneralSettingsValues values_;
  std::string customerName_;
  std::string customerText_;
};
