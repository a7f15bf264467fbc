#include "platform/tone_player.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace platform {
namespace {

constexpr double kAmplitude = 0.4 * 32767;
constexpr std::chrono::milliseconds kFade{5};
// What the device may keep buffered; small, so a tone ends close to when its last
// sample was written.
constexpr unsigned kLatencyMicroseconds = 100000;
// A device that takes no sample for this long has stopped.
constexpr int kStallMilliseconds = 1000;

// ALSA writes its own complaints to standard error; the callers here report failures
// themselves, so the library keeps quiet.
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaHandler); });
}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

Error AlsaError(const std::string& what, long code) {
  return Error{what + ": " + snd_strerror(static_cast<int>(code))};
}

class SoundDeviceTonePlayer final : public TonePlayer {
 public:
  SoundDeviceTonePlayer(std::function<void()> beep, std::string device)
      : beep_(std::move(beep)), device_(std::move(device)) {}

  void play(int hertz, std::chrono::milliseconds duration) override {
    if (!PlaySineTone(device_, hertz, duration).ok() && beep_) beep_();
  }

 private:
  std::function<void()> beep_;
  std::string device_;
};

}  // namespace

std::vector<std::int16_t> SineTone(int hertz, std::chrono::milliseconds duration, int sampleRate) {
  if (hertz <= 0 || sampleRate <= 0 || hertz >= sampleRate / 2) return {};
  duration = std::clamp(duration, std::chrono::milliseconds{0}, kLongestTone);
  const std::size_t count = static_cast<std::size_t>(static_cast<std::int64_t>(sampleRate) * duration.count() / 1000);
  const std::size_t fade =
      std::min(count / 2, static_cast<std::size_t>(static_cast<std::int64_t>(sampleRate) * kFade.count() / 1000));
  std::vector<std::int16_t> samples(count);
  const double step = 2 * std::numbers::pi * hertz / sampleRate;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t edge = std::min(i, count - 1 - i);
    const double gain = edge < fade ? static_cast<double>(edge) / static_cast<double>(fade) : 1.0;
    samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(step * static_cast<double>(i))));
  }
  return samples;
}

Status PlaySineTone(const std::string& device, int hertz, std::chrono::milliseconds duration) {
  const std::vector<std::int16_t> samples = SineTone(hertz, duration);
  if (samples.empty()) return Error{"no tone of " + std::to_string(hertz) + " Hz can be played"};
  SilenceAlsaMessages();

  // Opened without blocking: a device another program holds is an error, not a wait.
  snd_pcm_t* opened = nullptr;
  if (const int code = snd_pcm_open(&opened, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK); code < 0)
    return AlsaError("cannot open the sound device " + device, code);
  const PcmHandle pcm(opened);
  if (const int code = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                          kToneSampleRate, 1, kLatencyMicroseconds);
      code < 0)
    return AlsaError("cannot set up the sound device " + device, code);

  std::size_t written = 0;
  while (written < samples.size()) {
    snd_pcm_sframes_t frames =
        snd_pcm_writei(pcm.get(), samples.data() + written, static_cast<snd_pcm_uframes_t>(samples.size() - written));
    if (frames == -EAGAIN) {
      if (snd_pcm_wait(pcm.get(), kStallMilliseconds) == 0)
        return Error{"the sound device " + device + " stopped taking samples"};
      continue;
    }
    // An underrun (the device played out everything before the next write) is recovered.
    if (frames == -EPIPE || frames == -ESTRPIPE) frames = snd_pcm_recover(pcm.get(), static_cast<int>(frames), 1);
    if (frames < 0) return AlsaError("cannot play on the sound device " + device, frames);
    written += static_cast<std::size_t>(frames);
  }
  // The last samples are played out before the device is closed, which would drop them.
  snd_pcm_nonblock(pcm.get(), 0);
  if (const int code = snd_pcm_drain(pcm.get()); code < 0)
    return AlsaError("cannot play on the sound device " + device, code);
  return Status::success();
}

std::unique_ptr<TonePlayer> MakeSoundDeviceTonePlayer(std::function<void()> beep, std::string device) {
  return std::make_unique<SoundDeviceTonePlayer>(std::move(beep), std::move(device));
}

}  // namespace platform
