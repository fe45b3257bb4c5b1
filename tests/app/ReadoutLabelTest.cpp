// The cheaper reading draws exactly what the plain labels it replaces drew: the same pixels for
// the same texts, font and places, also after changes that repaint only some characters.

#include "app/ReadoutLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window's three plain labels on the left, the reading as the window now holds it on the
// right: lines of 200 × 16 at 8 points.
class Readout : public testing::Test {
  protected:
    void SetUp() override {
        QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        Font.setPointSize(8);
        Window.setFont(Font);
        Window.resize(430, 60);
        Drawer.setGeometry(220, 4, 200, 48);
        for (int I = 0; I < 3; ++I) {
            Plain[I] = new QLabel(&Window);
            Plain[I]->setGeometry(8, 4 + 16 * I, 200, 16);
            Lines[I] = new TReadoutLabel(Drawer, I, &Window);
            Lines[I]->setGeometry(220, 4 + 16 * I, 200, 16);
        }
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    void Set(int Line, const char* Text) {
        Plain[Line]->setText(QString::fromUtf8(Text));
        Lines[Line]->setText(QString::fromUtf8(Text));
    }
    // What the window shows at a widget's place, repaints and all.
    QImage Shown(const QWidget* W) {
        QTest::qWait(20);
        const QImage Screen = Window.screen()->grabWindow(Window.winId()).toImage();
        return Screen.copy(W->geometry()).convertToFormat(QImage::Format_RGB32);
    }
    void ExpectSame(const char* Context) {
        for (int I = 0; I < 3; ++I) {
            EXPECT_EQ(Lines[I]->text(), Plain[I]->text()) << Context;
            EXPECT_TRUE(Shown(Lines[I]) == Shown(Plain[I])) << Context << " line " << I;
        }
    }

    QWidget Window;
    TReadout Drawer{16, &Window};
    QLabel* Plain[3];
    TReadoutLabel* Lines[3];
};

TEST_F(Readout, DrawsTheSamePixelsAsPlainLabels) {
    ExpectSame("empty");
    const char* Texts[][3] = {
        {"Timestamp: 1484000µs", "ADC 0: 0.497V", "ADC 1: -4.916V"},
        {"Timestamp: 1499000µs", "ADC 0: 0.498V", "ADC 1: -4.916V"},  // a few digits change
        {"Timestamp: 15140000µs", "ADC 0: 10.498V", "ADC 1: 4.916V"}, // longer, shifted
        {"Timestamp: 0µs", "ADC 0: 1,250V", "ADC 1: NANV"},           // shorter
        {"Timestamp: 4294967295µs", "ADC 0: -1.0E16V", "ADC 1: 0.000V"},
        {"T", "", "ADC 1: 0.000V"},
        {"Timestamp: 2µs", "ADC 0: 1,500V", "ADC 1: -0,250V"},
    };
    for (const auto& Row : Texts) {
        for (int I = 0; I < 3; ++I)
            Set(I, Row[I]);
        ExpectSame(Row[0]);
    }
}

} // namespace
