// The cheaper readout line draws exactly what the plain label it replaces drew: the same pixels
// for the same text, font and size, including after a change of only the last characters.

#include "ReadoutLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Both lines on one window of their own, as the window holds them: 200 × 16 at 8 points.
class ReadoutLabel : public testing::Test {
  protected:
    void SetUp() override {
        QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        Font.setPointSize(8);
        Window.setFont(Font);
        Window.resize(220, 40);
        Plain.setGeometry(8, 2, 200, 16);
        Readout.setGeometry(8, 20, 200, 16);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    QImage Grab(QWidget& W) {
        QApplication::processEvents();
        return W.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the window shows at a line's place, repaints and all.
    QImage Shown(QWidget& W) {
        QTest::qWait(20);
        const QImage Screen = Window.screen()->grabWindow(Window.winId()).toImage();
        return Screen.copy(W.geometry()).convertToFormat(QImage::Format_RGB32);
    }

    QWidget Window;
    QLabel Plain{&Window};
    TReadoutLabel Readout{&Window};
};

TEST_F(ReadoutLabel, DrawsTheSamePixelsAsAPlainLabel) {
    const char* Texts[] = {"Timestamp: 1484000µs", "ADC 0: 0.497V",           "ADC 1: -4.916V",
                           "ADC 0: 1,250V",        "Timestamp: 0µs",          "ADC 1: NANV",
                           "ADC 0: -1.0E16V",      "Timestamp: 4294967295µs", ""};
    for (const char* Text : Texts) {
        const QString String = QString::fromUtf8(Text);
        Plain.setText(String);
        Readout.setText(String);
        EXPECT_EQ(Readout.text(), String);
        EXPECT_TRUE(Grab(Readout) == Grab(Plain)) << Text;
    }
    // A change repaints only from its first changed character, and the window still shows the
    // whole line right: longer, shorter, a change at the start.
    for (const char* Text : {"ADC 0: 0.497V", "ADC 0: 0.498V", "ADC 0: 10.498V", "ADC 0: 1V",
                             "Timestamp: 1V", "T", "ADC 1: 2.000V"}) {
        Plain.setText(QString::fromUtf8(Text));
        Readout.setText(QString::fromUtf8(Text));
        EXPECT_TRUE(Shown(Readout) == Shown(Plain)) << Text;
    }
}

} // namespace
