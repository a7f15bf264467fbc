#pragma once
// The lines of a tagged raster file. A line is cut into blocks of 1024 samples (the last
// holds the rest), each coded on its own so a block can be copied without decoding. The
// sample bits b and the form flags f of the header choose the coded form:
//   b below 16                 run-length words: low b bits the value, high 16 - b bits
//                              the run length minus one; no run crosses a block
//   b = 16, or b = 17, f = 0   one uint16 per sample
//   otherwise (up to 24)       three bytes per sample, most significant first
// In memory coded words are little-endian and in the current run form, whatever the file.
//
// With the sample mask set (the default) readers drop the top value bit (b - 1); cleared,
// they return every stored bit. Lines are written in order; a file is finished by
// CloseRasterFile once every block of the image was written.
//
// Results are 0 (or a byte length) on success and -1 on any failure; the handle stays
// usable for closing.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/raster/tagged_raster_file.h"

namespace raster {
enum class SampleForm { kRunLength, kWord, kThreeBytes };
}

raster::SampleForm RasterSampleForm(const raster::RasterFileHandle& handle);
std::size_t RasterBlocksPerLine(const raster::RasterFileHandle& handle);
// The longest coded line a handle reads or writes: width x 3 + 600 bytes.
std::size_t RasterLineBufferLength(const raster::RasterFileHandle& handle);
// Version 1 files have no line table: the lines a handle stepped over to find a line.
std::size_t RasterLinesWalked(const raster::RasterFileHandle& handle);

void SetSampleMask(raster::RasterFileHandle& handle, bool masked);

// Line `line` (0..height-1) decoded into `samples` (at least width). -1 also when the
// line's runs reach past the width (the samples up to the width are filled).
int ReadRasterLine(raster::RasterFileHandle& handle, int line, std::span<std::int32_t> samples);
// As ReadRasterLine into 16-bit samples; run-length forms only.
int ReadRasterLine16(raster::RasterFileHandle& handle, int line, std::span<std::uint16_t> samples);
// The line's coded blocks into `buffer` (at least RasterLineBufferLength bytes): their
// byte length, or -1, also when the line is longer than the line buffer.
int ReadRawLine(raster::RasterFileHandle& handle, int line, std::span<std::uint8_t> buffer);
// The next block of the image, in file order (copying uses it): the bytes read, or -1.
// `byteLength` is the block's stored length; version 1 files store it themselves.
int ReadNextBlock(raster::RasterFileHandle& handle, std::span<std::uint8_t> buffer, std::size_t byteLength);
// Decodes one line's coded blocks into `samples` (at least width; samples after the coded
// ones become 0). -1 when the codes hold more samples than the width.
int DecodeSamples(const raster::RasterFileHandle& handle, std::span<const std::uint8_t> coded,
                  std::span<std::int32_t> samples);

// Codes one block of samples into `out` (at least 3 bytes a sample): its byte length, or
// -1. Run-length values keep their low b bits.
int EncodeBlock(const raster::RasterFileHandle& handle, std::span<std::uint8_t> out,
                std::span<const std::int32_t> samples);
int EncodeBlock16(const raster::RasterFileHandle& handle, std::span<std::uint8_t> out,
                  std::span<const std::uint16_t> samples);

// Writes the next line from `samples` (at least width).
int WriteRasterLine(raster::RasterFileHandle& handle, std::span<const std::int32_t> samples);
int WriteRasterLine16(raster::RasterFileHandle& handle, std::span<const std::uint16_t> samples);
// Writes the next line, already coded as one run (run-length words are cut again at the
// block boundaries). -1 when the codes do not hold exactly width samples.
int WriteEncodedLine(raster::RasterFileHandle& handle, std::span<const std::uint8_t> coded);
// Writes the next block, already coded.
int WriteRawBlock(raster::RasterFileHandle& handle, std::span<const std::uint8_t> block);

// Used by the container: loads the line tables of a file being read (once), and reserves
// the table area of a file being written.
bool LoadLineTables(raster::RasterFileHandle& handle);
bool BeginLineData(raster::RasterFileHandle& handle);
