#pragma once
// "Load Color chart": the chart placement dialog's widgets over ColorChart.

#include <string>

class ColorChartFile;
class LayoutView;
class QWidget;

// Runs the dialog modally for a chart already in memory (padded to whole pages); OK places
// the chosen pages on the layout. True when the dialog ended with OK; false at once when
// the chart has no rows or columns (the operator was told).
bool RunColorChartDialog(QWidget* parent, LayoutView& view, ColorChartFile& chart, const std::string& path);
