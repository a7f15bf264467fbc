#pragma once
// Where the raster output puts the command stream: the job's output ring.

#include <cstddef>
#include <cstdint>

namespace tundra {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes `count` bytes; 0 once the output has ended (nothing more is taken), else 1.
  virtual int append(const std::uint8_t* bytes, std::size_t count) = 0;
};

}  // namespace tundra
