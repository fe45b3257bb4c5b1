/*
 * Checks the voltage-axis helpers: the scale covering both channels' ranges, tick steps and grid
 * values, and a fitted scale that stays while the data still suits it.
 */
#include "chartmodel/ChartScale.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartScale, BothChannelsRangesSpanTheAxis) {
    struct TCase {
        int Range0, Range1;
        TVoltScale Expected;
    };
    // Each expected scale covers both channels' ranges together, so {0, 3} gives -5 to 10; a range
    // of -1 or 255 gives -10 to 10 whatever the other is.
    for (const TCase& Case : {TCase{1, 1, {-10, 10}}, TCase{0, 0, {0, 10}}, TCase{3, 2, {-5, 5}},
                              TCase{0, 3, {-5, 10}}, TCase{7, 4, {-1, 2}}, TCase{6, 6, {0, 1}},
                              TCase{-1, 6, {-10, 10}}, TCase{5, 255, {-10, 10}}})
        EXPECT_EQ(RangesScale(Case.Range0, Case.Range1), Case.Expected)
            << Case.Range0 << " " << Case.Range1;
}

TEST(ChartScale, NiceStepsAndGridValues) {
    // Each step is span over count rounded up to 1, 2 or 5 times a power of ten: 20 over 8 is 2.5,
    // giving 5; a zero span gives 1.
    EXPECT_DOUBLE_EQ(NiceStep(20, 8), 5);
    EXPECT_DOUBLE_EQ(NiceStep(10, 5), 2);
    EXPECT_DOUBLE_EQ(NiceStep(10, 8), 2);
    EXPECT_DOUBLE_EQ(NiceStep(2, 8), 0.5);
    EXPECT_DOUBLE_EQ(NiceStep(0.03, 6), 0.005);
    EXPECT_DOUBLE_EQ(NiceStep(600, 6), 100);
    EXPECT_DOUBLE_EQ(NiceStep(0, 6), 1);

    EXPECT_EQ(GridValues({-10, 10}, 5), (std::vector<double>{-10, -5, 0, 5, 10}));
    EXPECT_EQ(GridValues({-5, 10}, 5), (std::vector<double>{-5, 0, 5, 10}));
    const std::vector<double> Tenths = GridValues({-0.3, 0.3}, 0.1);
    ASSERT_EQ(Tenths.size(), 7u);
    // The middle value must be exactly zero, though the ends need only be near ±0.3.
    EXPECT_EQ(Tenths[3], 0.0);
    EXPECT_NEAR(Tenths[0], -0.3, 1e-12);
}

TEST(ChartScale, AFittedScaleHoldsTheDataAndStaysWhileItServes) {
    struct TCase {
        double Min, Max;
    };
    for (const TCase& Case : {TCase{-4.95, 4.97}, TCase{0.1, 0.2}, TCase{2.5, 2.5}, TCase{0, 0},
                              TCase{-1e-3, 3e-3}, TCase{-7.5, 2.5}, TCase{100, 1000}}) {
        const TVoltScale Scale = FitScale(Case.Min, Case.Max, 8);
        EXPECT_LT(Scale.Low, Case.Min) << Case.Min;
        EXPECT_GT(Scale.High, Case.Max) << Case.Max;
        // The data fills a fair part of it.
        if (Case.Max > Case.Min) {
            // The scale may be at most three times the data's spread.
            EXPECT_GT((Case.Max - Case.Min) * 3, Scale.High - Scale.Low) << Case.Min;
        }
        EXPECT_TRUE(FitStillServes(Scale, Case.Min, Case.Max, 8));
    }
    const TVoltScale Scale = FitScale(-4.95, 4.97, 8);
    EXPECT_TRUE(FitStillServes(Scale, -4, 4, 8));
    EXPECT_FALSE(FitStillServes(Scale, -4, 6.5, 8));  // leaves it
    EXPECT_FALSE(FitStillServes(Scale, 0.1, 0.5, 8)); // would be lost in it
    // A minimum above the maximum gives the full -10 to 10 scale.
    EXPECT_EQ(FitScale(1, 0, 8), (TVoltScale{-10, 10}));
}

} // namespace
