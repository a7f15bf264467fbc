#pragma once
// The lines of a placeholder's block: the record and the PageScript a layout file held for
// an object the workstation cannot draw, which the writer writes back as they were read.

#include <optional>
#include <string>
#include <string_view>

// A line of a placeholder's block moved by (dx, dy) millimetres. The block's record (its
// first line) moves, and an image record names `imagePath` when one is given; of the other
// lines only PageScript moves: a record the reader left out (an image placed off the page)
// stays as it was, and so does a line that holds no place (a band or remark record, a line
// of another version). Only the fields that change are written again.
std::string PlacedBlockLine(std::string_view line, bool isRecord, std::optional<std::string_view> imagePath, double dx,
                            double dy);
