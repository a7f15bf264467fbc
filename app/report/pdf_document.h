#pragma once
// A small drawing layer over libharu for the workstation's printed reports. Lengths are
// millimetres measured from the page's top-left corner, as the reports lay out their
// lines; the layer turns them into PDF points (mm × 72 / 25.4) with the y axis flipped.
//
// A page size is given in whole millimetres and becomes whole points, truncated (A4 is
// 595 × 841 points); that truncated height is the one every y position is flipped
// against, so a report looks the same whatever rounding the viewer does.
//
// Texts are UTF-8. The built-in fonts show WinAnsi only, so every character outside it
// is drawn as "?" rather than as a wrong glyph.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

// The text in WinAnsi bytes; "?" for every character WinAnsi cannot show, for bytes that
// are no UTF-8 and for control characters.
std::string Utf8ToWinAnsi(std::string_view text);

class PdfDocument {
 public:
  // Begins an empty document. A document that could not be made reports it at Save.
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Adds a page and makes it the one drawn on.
  void AddPage(int widthMm, int heightMm);
  // The fill and the stroke colour, each component 0..255.
  void SetColor(int red, int green, int blue);
  void Line(double x1, double y1, double x2, double y2);
  // Strokes (Frame) or fills (FillRect) the rectangle whose top-left corner is (x, y).
  void Frame(double x, double y, double width, double height);
  void FillRect(double x, double y, double width, double height);
  // Writes the text in one line whose baseline lies 10 points below y. The font is one of
  // the PDF's standard fonts ("Helvetica"); the size is in points.
  void DrawText(std::string_view fontName, double sizePoints, double x, double y, std::string_view text);

  // Writes the document to `path`, replacing any file of that name as a whole. The first
  // drawing error, if any, is reported here and nothing is written.
  platform::Status Save(const std::string& path);

  // The page height in points of the current page, 0 before the first page.
  double pageHeightPoints() const { return pageHeight_; }

 private:
  bool ready() const;
  void fail(std::string text);

  struct Library;
  std::unique_ptr<Library> library_;
  double pageHeight_ = 0;
  std::string error_;
};
