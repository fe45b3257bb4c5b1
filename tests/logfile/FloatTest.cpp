// A channel is kept in floats only while every value it shows still prints the same from a float.

#include "core/NumberFormat.h"
#include "device/SimulatedDevice.h"
#include "logfile/LogText.h"

#include <gtest/gtest.h>

namespace {

using namespace LogText;

// Every level of the 16-bit converter at every range: a sweep in steps finer than the converter's
// through TSimulatedDevice::Convert, as the simulator makes its readings. The text of each voltage,
// as the log shows it, must come back from the float the reader keeps.
TEST(FloatStorage, EveryConverterLevelOfEveryRangeHoldsInAFloat) {
    for (uint8_t Range = 0; Range < TSimulatedDevice::RangeCount; ++Range) {
        SCOPED_TRACE("range code " + std::to_string(Range));
        std::vector<TRow> Rows;
        for (int I = -140000; I <= 140000; ++I) {
            const double Volts = TSimulatedDevice::Convert(I * 0.0000765, Range);
            Rows.push_back({static_cast<uint32_t>(Rows.size()), Volts, -Volts});
        }
        const std::string Text = Log(Rows);
        const auto File = Read(Text);
        ASSERT_EQ(File->Rows(), Rows.size());
        EXPECT_FALSE(File->Summary().StoresDouble[0]);
        EXPECT_FALSE(File->Summary().StoresDouble[1]);
        const std::vector<TPoint> Points = File->Points({0, Rows.size()});
        for (size_t I = 0; I < Rows.size(); ++I) {
            ASSERT_EQ(FormatGeneral(Points[I].Volts[0], '.'), FormatGeneral(Rows[I].Volts0, '.'))
                << I;
            ASSERT_EQ(FormatGeneral(Points[I].Volts[1], '.'), FormatGeneral(Rows[I].Volts1, '.'))
                << I;
        }
    }
}

TEST(FloatStorage, SimulatedScansHoldInFloats) {
    std::string Text = CsvHeader('.');
    for (uint64_t K = 0; K < 20000; ++K) {
        const TScanRecord Scan = TSimulatedDevice::ScanAt(K, 6, 1);
        AppendCsvRow(Text, TicksToMicroseconds(Scan.Ticks), Scan.Volts0, Scan.Volts1, '.');
    }
    const auto File = Read(Text);
    EXPECT_FALSE(File->Summary().StoresDouble[0]);
    EXPECT_FALSE(File->Summary().StoresDouble[1]);
}

struct TValueCase {
    double Value;
    bool Double;
};

// Values that a float cannot show to 15 digits switch their channel (only theirs) to doubles,
// wherever in the file they come; what was read before stays as it was.
TEST(FloatStorage, AValueAFloatCannotHoldTurnsItsChannelToDoubles) {
    const TValueCase Cases[] = {
        {1.25, false}, {0.999984741210938, false}, // a float written with 15 digits
        {1.1, true},   {0.1, true},
        {1e39, true},  // beyond a float's range
        {1e-46, true}, // below it
        {NAN, false},  {INFINITY, false},
    };
    for (const TValueCase& Case : Cases) {
        for (const uint32_t At : {0u, 1000u, 50000u}) {
            std::vector<TRow> Rows = Steady(0, 1000, 60000);
            Rows[At].Volts1 = Case.Value;
            const std::string Text = Log(Rows);
            const auto File = Read(Text, Options(3, 4096));
            SCOPED_TRACE(FormatGeneral(Case.Value, '.') + " at row " + std::to_string(At));
            EXPECT_FALSE(File->Summary().StoresDouble[0]);
            EXPECT_EQ(File->Summary().StoresDouble[1], Case.Double);
            const std::vector<TPoint> Points = File->Points({0, Rows.size()});
            for (size_t I = 0; I < Rows.size(); ++I)
                ASSERT_EQ(FormatGeneral(Points[I].Volts[1], '.'),
                          FormatGeneral(Rows[I].Volts1, '.'))
                    << I;
        }
    }
}

} // namespace
