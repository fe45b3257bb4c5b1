#pragma once

// The scales of a chart's axes: the volts a range code spans, the scale both channels' ranges
// call for, a scale fitted to the data on screen, and where the grid lines of an axis go.

#include <cstdint>
#include <vector>

struct TVoltScale {
    double Low = -10;
    double High = 10;

    bool operator==(const TVoltScale&) const = default;
};

// The volts a range code spans: 0 is 0-10V, 1 ±10V... 7 ±1V; other codes (none selected) are
// taken as ±10V, as the device takes them.
TVoltScale RangeScale(int RangeCode);

// Both channels' ranges on one axis: it spans both, so the wider one decides where they differ.
TVoltScale RangesScale(int RangeCode0, int RangeCode1);

// A step of 1, 2 or 5 times a power of ten that divides Extent into at most MaxSteps steps and
// as few fewer as possible.
double NiceStep(double Extent, int MaxSteps);

// The grid values from Scale.Low to Scale.High in steps of Step, both ends included when they lie
// on the step.
std::vector<double> GridValues(const TVoltScale& Scale, double Step);

// A scale for data from Min to Max: widened by a small margin and rounded out to a nice step, so
// that it need not change with every new scan. A flat signal gets a scale around it.
TVoltScale FitScale(double Min, double Max, int MaxSteps);

// Whether a fitted scale still serves data from Min to Max: the data lies inside it and fills a
// fair part of it. Refitting only when this fails keeps the scale steady.
bool FitStillServes(const TVoltScale& Scale, double Min, double Max, int MaxSteps);
