/*
 * Holds the dialog's values between the page, the workstation settings store and the HTTP service
 * section. Open reads the page fields and the stored settings into values_; OnOK writes them back,
 * first to the page and then as four settings, and returns the first write that failed. Repeat
 * padding is the exception: SetAskRepeatPadding writes it at once.
 */
#include "app/dialogs/general_settings_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/customers/customer_list.h"
#include "app/startup/workstation_settings.h"
#include "layout/layout_view.h"

namespace {

// The cost warning is stored as thousandths: 2.5 is stored as 2500.
constexpr double kCostWarningScale = 1000;

std::string SettingsKey() { return WorkstationSettingsKey("Settings"); }

// Only the first failure is kept, but every later write is still attempted.
void KeepFirst(platform::Status& first, platform::Status status) {
  if (first.ok() && !status.ok()) first = std::move(status);
}

}  // namespace

GeneralSettingsLogic::GeneralSettingsLogic(LayoutView& page, int unit, double mediaWidth,
                                           platform::SettingsStore& settings, HttpServiceControl& service)
    : page_(page),
      unitAtOpening_(unit),
      mediaWidth_(mediaWidth),
      settings_(settings),
      service_(ServiceDialog::kGeneralSettings, service, settings) {}

void GeneralSettingsLogic::Open() {
  values_.askRepeatPadding = page_.RepeatPadding != 0;
  values_.printingWidth = static_cast<int>(page_.PageWidth);
  values_.spaceAfterPrinting = static_cast<int>(page_.BottomSpace);
  values_.unit = unitAtOpening_;
  ReadCustomer();
  values_.inkPrice = static_cast<int>(settings_.readDword(SettingsKey(), "InkPrice").value_or(0));
  // A stored 2500 reads back as 2.5.
  values_.costWarning = settings_.readDword(SettingsKey(), "CostWarning").value_or(0) / kCostWarningScale;
  service_.Open();
}

void GeneralSettingsLogic::ReadCustomer() {
  customerName_ = settings_.readString(SettingsKey(), "Customer_LastSelection").value_or("");
  customerText_ =
      customerName_ == kNoCustomer ? std::string(kNoCustomerText) : std::string(kCustomerText) + customerName_;
  // Read again after the customer list closes, because that list may change it.
  values_.askEveryPrinting = settings_.readDword(SettingsKey(), "Customer_AskEveryPrinting").value_or(0) != 0;
}

platform::Status GeneralSettingsLogic::SetAskRepeatPadding(bool ask) {
  values_.askRepeatPadding = ask;
  page_.RepeatPadding = ask ? 1 : 0;
  service_.ShowState();
  return settings_.setDword(SettingsKey(), "RepeatPadding", ask ? 1 : 0);
}

void GeneralSettingsLogic::CustomerListClosed() { ReadCustomer(); }

platform::Status GeneralSettingsLogic::OnOK() {
  page_.RepeatPadding = values_.askRepeatPadding ? 1 : 0;
  // Capped at the media width, then raised to the minimum: with a media width of 1600, a printing
  // width of 5000 becomes 1600.
  const double width = std::min(static_cast<double>(values_.printingWidth), mediaWidth_);
  page_.PageWidth = width > kMinPrintingWidth ? width : kMinPrintingWidth;
  // Clamped here as well, since values_ can be set from outside the dialog's spin boxes.
  page_.BottomSpace = std::clamp(values_.spaceAfterPrinting, 0, kMaxLength);

  platform::Status first;
  KeepFirst(first, settings_.setString(SettingsKey(), "Customer_LastSelection", customerName_));
  KeepFirst(first, settings_.setDword(SettingsKey(), "Customer_AskEveryPrinting", values_.askEveryPrinting ? 1 : 0));
  KeepFirst(first, settings_.setDword(SettingsKey(), "InkPrice",
                                      static_cast<std::uint32_t>(std::clamp(values_.inkPrice, 0, kMaxInkPrice))));
  // Rounded, not cut: 2.3 x 1000 is 2299.9999... in binary and would be stored as 2299.
  const double warning = std::clamp(values_.costWarning, 0.0, kMaxCostWarning);
  KeepFirst(first, settings_.setDword(SettingsKey(), "CostWarning",
                                      static_cast<std::uint32_t>(std::lround(warning * kCostWarningScale))));
  return first;
}
