#pragma once
// What the serial instruments' replies say, read from the reply text alone: the layer's
// reply buffer, ended by a zero. The protocols send, wait and read; these functions only
// understand, so that every reply an instrument may send can be tried without one.
// A reading is given only when every value in it is a finite number.

#include <array>
#include <optional>
#include <utility>

#include "foundation/colour/colour_space.h"

namespace caltools {

// Gretag: a line of numbers after one leading character, the first number its code.

// The code; -1 when the reply holds no number.
int GretagReplyCode(const char* reply);
// The code and the number after it (a status or an error).
std::optional<std::pair<int, int>> GretagCodeAndStatus(const char* reply);

enum class GretagSpectrumReply {
  kSpectrum,   // the spectrum of the reading (code 16 9) without an error
  kOtherLine,  // a line the instrument sent unasked before it; the spectrum follows
  kRefused,    // an error, or a reply that cannot be read
};
// The reply to a spectrum request; with kSpectrum, `spectrum` holds the 16 samples from
// 400 nm in percent (the instrument gives factors of 36 samples from 380 nm).
GretagSpectrumReply ReadGretagSpectrum(const char* reply, Spectrum& spectrum);

// The three values of a colour reply (code 17) in colour space `space`; nothing for
// another reply or one that reports an error.
std::optional<std::array<float, 3>> ReadGretagColour(const char* reply, int space);

// Minolta: a reading the instrument sends when pressed onto a patch, "OK" and 39 values
// from 360 nm; its 16 samples from 400 nm. Nothing for any other reply.
std::optional<Spectrum> ReadMinoltaReading(const char* reply);
// The number of an error reply "ER<nn>"; nothing for a reply that is no error.
std::optional<int> MinoltaErrorNumber(const char* reply);

// X-Rite: a reading's `length` characters hold a value every 22 characters; the first 16
// of them. Nothing when one of them is missing.
std::optional<Spectrum> ReadXriteReading(const char* text, int length);
// The two-digit error number after a reply's first character (0: no error).
std::optional<int> XriteErrorNumber(const char* reply);

}  // namespace caltools
