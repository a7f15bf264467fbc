#pragma once
// The colours an image object shows in its colour bands, taken from the image itself: the
// palette entries, the spot channels or the selected colourway's colours, each with its
// colour in PageScript form ("RGB,r,g,b", "LAB,L,a,b", "SPOT,a,b,...,") and its label.

#include <optional>
#include <vector>

#include "layout/layout_object.h"
#include "layout/tone_curve.h"
#include "platform/pxf/pxf_image_info.h"

// What the band colours depend on besides the image.
struct BandColourSettings {
  int colorway = 0;        // the selected colourway; clamped to the image's colourways
  int options = 0;         // the object's options: the label format of unnamed colours
  int inkChannelCount = 0; // the calibration's ink channels, for the SPOT form (at most 12)
};

// The label format of unnamed colours: 0..6 the colour readout formats of the page
// (LayoutView::FormatColour), 7 the Lab values, 8 the LCh values.
int BandLabelFormat(int options);

// One colour of the image layer's colour list in band form: its display colour, its
// colour text ("RGB,...", "LAB,..." or "SPOT,...") and its label (the colour's own name when it has one).
BandColour FormatColorSpec(const ColorwayColor& entry, const BandColourSettings& settings);

// The band colours of an image, at most 64. Absent when the image gives none (no palette,
// and no spot channels of a layered file): the object keeps the colours it has. The tone
// curve applies to palette and channel colours, never to colourway colours.
std::optional<std::vector<BandColour>> ReadBandColorsFromImage(const PxfImageInfo& info, const ToneCurve& tone,
                                                               const BandColourSettings& settings);
