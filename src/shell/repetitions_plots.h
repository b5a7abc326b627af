// The two sides' plots of the repetitions window, without any toolkit: the
// curves and marks of a side from a repair's details, their colours, the
// key above the plots, and the help line on how to zoom.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "file_units.h"
#include "plot_key.h"
#include "plot_model.h"
#include "repair_run.h"

namespace t310 {

inline constexpr Rgb kPositionColor{31, 119, 180};
inline constexpr Rgb kPowerColor{214, 95, 0};

// The plots' titles.
// The margin round the plots in a saved image, at 96 dpi: the window's own
// round its client area, so that the header's text keeps off the edge.
inline constexpr int kImageMargin = 10;

inline constexpr const char* kLeftPlotTitle = "Left side";
inline constexpr const char* kRightPlotTitle = "Right side";
// The help line above the plots.
inline constexpr const char* kZoomHint =
    "Drag to zoom in on a time span, turn the wheel to zoom, drag with the right or middle button "
    "to pan, Home or a double-click to see it all.";

// The curves of one side: position on the left scale, power on the right,
// named with the file's units (ScaleTitle), one point per sample line, times
// in seconds from the first sample (TimeOrigin). Data lines that are no
// sample lines are left out rather than drawn as zeros.
std::vector<PlotCurve> SideCurves(const RepairDetails& details, Side side);

// The marks of one side: per closed rep a RepClose mark on the position curve
// (curve 0) labelled with its entry, and a PeakPower mark on the power curve
// (curve 1) unless the rep had no sample of power above zero. A rep closed by
// a data line that is no sample line is marked at the sample before it.
std::vector<PlotMark> SideMarks(const RepairDetails& details, Side side);

// The key above both plots: "Position", "Power", "rep closed (its number
// above)", "peak power".
std::vector<KeyEntry> RepetitionsKey();

// The y range two sides' plots share on a scale (axis 0 or 1), or none when
// each keeps its own (SharedScale): the union of the two plots' data ranges.
std::optional<std::pair<double, double>> SharedScaleData(const PlotModel& left,
                                                         const PlotModel& right, int axis,
                                                         const FileUnits& units, bool eachSideOwn);

}  // namespace t310
