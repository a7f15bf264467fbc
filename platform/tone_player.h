#pragma once
// Alert tones of a given pitch, for an operator who stands at the printer rather than at
// the screen. A tone goes to the sound device (ALSA) where there is one; where there is
// none, or it fails, a plain beep of the caller's stands in, so the operator still hears
// that something happened.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Sounds `hertz` for `duration` and returns when the tone has ended (at once when only
  // a beep stands in for it). Any thread may call it.
  virtual void play(int hertz, std::chrono::milliseconds duration) = 0;
};

// The sample rate the tones are made at.
inline constexpr int kToneSampleRate = 48000;
// The longest tone played; a longer one is cut to it.
inline constexpr std::chrono::milliseconds kLongestTone{10000};

// Mono 16-bit samples of a sine of `hertz` at `sampleRate`, faded in and out over a few
// milliseconds so the tone starts and ends without a click. Empty for a pitch at or over
// half the sample rate, or not above 0.
std::vector<std::int16_t> SineTone(int hertz, std::chrono::milliseconds duration, int sampleRate = kToneSampleRate);

// Plays a sine tone on the ALSA playback device `device` ("default": the user's sound
// output; "null" takes the samples and sounds nothing) and waits until it has been played.
// An error when the device cannot be opened, set up or written to, or stops taking samples
// for a second.
Status PlaySineTone(const std::string& device, int hertz, std::chrono::milliseconds duration);

// The player of the workstation: each tone on the ALSA device, and `beep` once for a tone
// that the device could not play.
std::unique_ptr<TonePlayer> MakeSoundDeviceTonePlayer(std::function<void()> beep, std::string device = "default");

}  // namespace platform
