#include "chartmodel/ChartScale.h"

#include <algorithm>
#include <cmath>

TVoltScale RangeScale(int RangeCode) {
    static constexpr double Tops[] = {10, 10, 5, 5, 2, 2, 1, 1};
    if (RangeCode < 0 || RangeCode > 7)
        return {-10, 10};
    const double Top = Tops[RangeCode];
    // Even codes are unipolar, odd ones span both signs.
    return {RangeCode % 2 == 0 ? 0.0 : -Top, Top};
}

TVoltScale RangesScale(int RangeCode0, int RangeCode1) {
    const TVoltScale A = RangeScale(RangeCode0), B = RangeScale(RangeCode1);
    return {std::min(A.Low, B.Low), std::max(A.High, B.High)};
}

double NiceStep(double Extent, int MaxSteps) {
    if (!(Extent > 0) || !std::isfinite(Extent) || MaxSteps < 1)
        return 1;
    const double Rough = Extent / MaxSteps;
    double Power = std::pow(10.0, std::floor(std::log10(Rough)));
    for (;;) {
        for (const double Factor : {1.0, 2.0, 5.0}) {
            const double Step = Factor * Power;
            // The small tolerance lets 10 / 5 count as exactly five steps of 2.
            if (Extent / Step <= MaxSteps * (1 + 1e-9))
                return Step;
        }
        Power *= 10;
    }
}

std::vector<double> GridValues(const TVoltScale& Scale, double Step) {
    std::vector<double> Values;
    if (!(Step > 0) || !(Scale.High > Scale.Low))
        return Values;
    const double Tolerance = Step * 1e-9;
    for (double K = std::ceil(Scale.Low / Step - 1e-9); K * Step <= Scale.High + Tolerance; ++K) {
        const double Value = K * Step;
        // No "-0" on an axis.
        Values.push_back(std::fabs(Value) < Tolerance ? 0.0 : Value);
        if (Values.size() > 1000)
            break;
    }
    return Values;
}

TVoltScale FitScale(double Min, double Max, int MaxSteps) {
    if (!std::isfinite(Min) || !std::isfinite(Max) || Min > Max)
        return {-10, 10};
    double Extent = Max - Min;
    // A flat signal gets a tenth of a volt, or a tenth of its size, around it.
    if (Extent <= std::max(1e-6, std::fabs(Max) * 1e-6))
        Extent = std::max(0.1, std::fabs(Max) * 0.1);
    const double Margin = Extent * 0.05;
    const double Low = Min == Max ? Min - Extent / 2 : Min - Margin;
    const double High = Min == Max ? Max + Extent / 2 : Max + Margin;
    const double Step = NiceStep(High - Low, MaxSteps);
    TVoltScale Scale{std::floor(Low / Step) * Step, std::ceil(High / Step) * Step};
    // Rounding out can add a step; with one step more than allowed, a coarser step serves.
    if ((Scale.High - Scale.Low) / Step > MaxSteps + 1e-9) {
        const double Coarser = NiceStep(Scale.High - Scale.Low, MaxSteps);
        Scale = {std::floor(Low / Coarser) * Coarser, std::ceil(High / Coarser) * Coarser};
    }
    return Scale;
}

bool FitStillServes(const TVoltScale& Scale, double Min, double Max, int MaxSteps) {
    if (!std::isfinite(Min) || !std::isfinite(Max))
        return true; // nothing to fit to: keep what there is
    if (Min < Scale.Low || Max > Scale.High)
        return false;
    // A scale that a refit would make much narrower no longer serves: the data would fill less
    // than a third of it.
    const TVoltScale Fitted = FitScale(Min, Max, MaxSteps);
    return (Fitted.High - Fitted.Low) * 3 > (Scale.High - Scale.Low);
}
