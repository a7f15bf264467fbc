#pragma once
// The page's head band (colour bands printed along the page's top and sides) in the
// "Print head band" dialog: whether it prints, its three sizes and margins, the ruler and
// the density. Switching it on takes the side bands' room from the page width at once,
// switching it off gives it back; Cancel puts the page width back as it was when the
// dialog opened, and OK stores the values and shortens every repeat that would reach
// into the side bands.

#include <optional>
#include <string>

class LayoutView;

struct HeadBandSettings {
  static constexpr int kLowestDensity = 10, kHighestDensity = 100;  // percent

  bool bandsOn = false;
  float sizeTop = 0, sizeLeft = 0, sizeRight = 0;        // millimetres
  float marginTop = 0, marginLeft = 0, marginRight = 0;  // millimetres
  bool ruler = false;
  int density = kHighestDensity;
};

class HeadBandLogic {
 public:
  // The page outlives the logic.
  explicit HeadBandLogic(LayoutView& page);

  const HeadBandSettings& settings() const { return settings_; }

  // "Enable" clicked, with the values as typed now: the page width loses (on) or gains
  // (off) the left and right sizes and margins.
  void SetBandsOn(const HeadBandSettings& typed);
  // A density outside 10..100: the range message; nothing otherwise.
  static std::optional<std::string> Check(const HeadBandSettings& typed);
  // OK: the values go into the page; objects reaching into the side bands are cut to the
  // width left, and every object is placed again.
  void Ok(const HeadBandSettings& typed, int edition);
  // Cancel: the page width as it was when the dialog opened.
  void Cancel();

 private:
  LayoutView& page_;
  HeadBandSettings settings_;
  double openingPageWidth_;
};
