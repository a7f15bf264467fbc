#pragma once
// The lines of a placeholder's block: the record and the PageScript a layout file held for
// an object the workstation cannot draw, which the writer writes back as they were read.

#include <optional>
#include <string>
#include <string_view>

// The block line moved by (dx, dy) millimetres, an image record naming `imagePath` when one
// is given. Only the fields that change are written again; the rest stays as it was, and
// a line that holds no place (a band or remark record, a line of another version) stays
// whole.
std::string PlacedBlockLine(std::string_view line, std::optional<std::string_view> imagePath, double dx, double dy);
