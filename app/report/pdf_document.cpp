/*
 * Implements the millimetre drawing layer on libharu. Each PdfDocument owns one HPDF document and
 * its current page, and every drawing call turns top-left millimetre coordinates into bottom-left
 * points against the truncated page height that AddPage stores. Errors are latched: the first
 * message, whether it comes from the library's error callback or from a refused call, stays in
 * error_. Once it is set, every later drawing call is skipped, and Save returns it as an Error
 * without writing. Text passes through Utf8ToWinAnsi so the standard fonts get one byte per
 * character.
 */
#include "app/report/pdf_document.h"

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/atomic_file.h"

namespace {

// 72 points to the inch and 25.4 mm to the inch, so 100 mm gives 283.46 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kBaselineDrop = 10.0;  // points from a text's y to its baseline

// The WinAnsi codes 0x80..0x9F and the characters they stand for; 0 marks an unused code.
constexpr std::array<char32_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// WinAnsi shares printable ASCII and 0xA0..0xFF with Unicode, so those pass unchanged. The others
// are searched in the table, and the index gives the byte, e.g. index 22 yields 0x96. The != 0
// test keeps U+0000 from matching an unused slot, so NUL and every other control character become
// '?'.
char winAnsiOf(char32_t code) {
  if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (std::size_t i = 0; i < kWinAnsiHigh.size(); ++i)
    if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == code) return static_cast<char>(0x80 + i);
  return '?';
}

// The next character of UTF-8 text from `at`; a byte that starts no well-formed
// character stands alone and reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  char32_t code = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads above 0xF4 only values
  // past U+10FFFF, so these fall to the U+FFFD branch.
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    ++at;
    return 0xFFFD;
  }
  // Only the lead is consumed on a cut-off sequence, so each trailing byte is read again on its
  // own and also yields U+FFFD; "\xE2\x82" at the end gives two '?'.
  if (at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    // A byte that is no continuation stops the attempt after consuming only the lead, so that byte
    // is decoded afresh as the next character's start.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong. ED A0 80 gives 0xD800, a
  // surrogate. F4 90 80 80 gives 0x110000, past the last code point.
  if (code < kSmallest[static_cast<std::size_t>(length)] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    ++at;
    return 0xFFFD;
  }
  at += static_cast<std::size_t>(length);
  return code;
}

double points(double mm) { return mm * kPointsPerMm; }

// libharu's error handler; `user` is &error_ as handed to HPDF_New, and like fail it keeps only
// the first message.
void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
  auto* text = static_cast<std::string*>(user);
  if (!text->empty()) return;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "the PDF library failed (error 0x%04X, detail %u)", static_cast<unsigned>(error),
                static_cast<unsigned>(detail));
  *text = buffer;
}

}  // namespace

std::string Utf8ToWinAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // nextCodePoint advances `at` by at least one each call, so the loop ends, and each character
  // adds one byte, so the reserve is an upper bound.
  for (std::size_t at = 0; at < text.size();) out += winAnsiOf(nextCodePoint(text, at));
  return out;
}

// Keeps libharu types out of the header; page stays null until the first successful AddPage, which
// ready() relies on.
struct PdfDocument::Library {
  HPDF_Doc doc = nullptr;
  HPDF_Page page = nullptr;
};

PdfDocument::PdfDocument() : library_(std::make_unique<Library>()) {
  // When HPDF_New returns null, error_ is set, so AddPage and every drawing call return early and
  // Save reports it without touching the null document.
  library_->doc = HPDF_New(recordError, &error_);
  if (library_->doc == nullptr) {
    fail("the PDF library could not begin a document");
    return;
  }
  HPDF_SetCompressionMode(library_->doc, HPDF_COMP_ALL);
}

PdfDocument::~PdfDocument() {
  if (library_->doc != nullptr) HPDF_Free(library_->doc);
}

void PdfDocument::fail(std::string text) {
  if (error_.empty()) error_ = std::move(text);
}

bool PdfDocument::ready() const { return error_.empty() && library_->page != nullptr; }

void PdfDocument::AddPage(int widthMm, int heightMm) {
  if (!error_.empty()) return;
  if (widthMm <= 0 || heightMm <= 0) {
    fail("a page of " + std::to_string(widthMm) + " x " + std::to_string(heightMm) + " mm cannot be made");
    return;
  }
  HPDF_Page page = HPDF_AddPage(library_->doc);
  // On failure library_->page keeps any earlier page, but the latched error makes ready() false,
  // so nothing is drawn on it.
  if (page == nullptr) return fail("the PDF library could not add a page");
  const double width = std::trunc(points(widthMm));
  const double height = std::trunc(points(heightMm));
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
  library_->page = page;
  // Every later y flip uses this height until the next AddPage.
  pageHeight_ = height;
}

void PdfDocument::SetColor(int red, int green, int blue) {
  if (!ready()) return fail("a colour was set before the first page");
  // Clamped before scaling: 300 becomes 1.0, -5 becomes 0.
  const auto part = [](int value) { return static_cast<HPDF_REAL>(std::clamp(value, 0, 255) / 255.0); };
  HPDF_Page_SetRGBFill(library_->page, part(red), part(green), part(blue));
  HPDF_Page_SetRGBStroke(library_->page, part(red), part(green), part(blue));
}

void PdfDocument::Line(double x1, double y1, double x2, double y2) {
  if (!ready()) return fail("a line was drawn before the first page");
  // y = 10 mm on an 841-point page lands at 841 - 28.35 = 812.65 points.
  HPDF_Page_MoveTo(library_->page, static_cast<HPDF_REAL>(points(x1)), static_cast<HPDF_REAL>(pageHeight_ - points(y1)));
  HPDF_Page_LineTo(library_->page, static_cast<HPDF_REAL>(points(x2)), static_cast<HPDF_REAL>(pageHeight_ - points(y2)));
  HPDF_Page_Stroke(library_->page);
}

void PdfDocument::Frame(double x, double y, double width, double height) {
  if (!ready()) return fail("a frame was drawn before the first page");
  // A PDF rectangle is anchored at its bottom-left corner, so the bottom edge y + height is the
  // one flipped.
  HPDF_Page_Rectangle(library_->page, static_cast<HPDF_REAL>(points(x)),
                      static_cast<HPDF_REAL>(pageHeight_ - points(y + height)), static_cast<HPDF_REAL>(points(width)),
                      static_cast<HPDF_REAL>(points(height)));
  HPDF_Page_Stroke(library_->page);
}

void PdfDocument::FillRect(double x, double y, double width, double height) {
  if (!ready()) return fail("a rectangle was filled before the first page");
  HPDF_Page_Rectangle(library_->page, static_cast<HPDF_REAL>(points(x)),
                      static_cast<HPDF_REAL>(pageHeight_ - points(y + height)), static_cast<HPDF_REAL>(points(width)),
                      static_cast<HPDF_REAL>(points(height)));
  HPDF_Page_Fill(library_->page);
}

void PdfDocument::DrawText(std::string_view fontName, double sizePoints, double x, double y, std::string_view text) {
  if (!ready()) return fail("a text was drawn before the first page");
  const std::string name(fontName);
  HPDF_Font font = HPDF_GetFont(library_->doc, name.c_str(), "WinAnsiEncoding");
  if (font == nullptr) return fail("the font \"" + name + "\" is not one the PDF library has");
  // Utf8ToWinAnsi never yields a NUL byte, so c_str() passes the whole text and nothing is cut
  // short.
  const std::string bytes = Utf8ToWinAnsi(text);
  HPDF_Page_BeginText(library_->page);
  HPDF_Page_SetFontAndSize(library_->page, font, static_cast<HPDF_REAL>(sizePoints));
  HPDF_Page_TextOut(library_->page, static_cast<HPDF_REAL>(points(x)),
                    static_cast<HPDF_REAL>(pageHeight_ - points(y) - kBaselineDrop), bytes.c_str());
  HPDF_Page_EndText(library_->page);
}

platform::Status PdfDocument::Save(const std::string& path) {
  // The missing-page check runs before serialising so an empty document reports that cause, not a
  // library failure.
  if (error_.empty() && library_->page == nullptr) fail("the document has no page");
  if (error_.empty() && HPDF_SaveToStream(library_->doc) != HPDF_OK) fail("the PDF library could not write the document");
  if (!error_.empty()) return platform::Error{error_ + ": " + path + " was not written"};
  // The stream size is known only after HPDF_SaveToStream, and ResetStream rewinds it so the read
  // starts at the first byte.
  std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(library_->doc));
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  HPDF_ResetStream(library_->doc);
  // `size` goes in as the buffer length and comes back as the bytes read; reaching the stream's
  // end is reported as HPDF_STREAM_EOF, so that counts as success.
  const HPDF_STATUS read = HPDF_ReadFromStream(library_->doc, bytes.data(), &size);
  if (read != HPDF_OK && read != HPDF_STREAM_EOF)
    return platform::Error{"the PDF library could not hand over the document: " + path + " was not written"};
  bytes.resize(size);
  return platform::replaceFileAtomically(path, bytes);
}
