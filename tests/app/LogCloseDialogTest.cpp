// The box that a stopped run shows while its log will not close: whatever the file's name, every
// line of it shows whole, nothing overlaps, and the box is as tall as its lines need.

#include "app/LogCloseDialog.h"

#include "run/RunMessages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TNameCase {
    const char* Title;
    std::string FileName;
};

void PrintTo(const TNameCase& Case, std::ostream* Out) {
    *Out << Case.Title;
}

class LogCloseDialogNames : public testing::TestWithParam<TNameCase> {};

QRect InBox(const QWidget& Box, const QWidget& W) {
    return QRect(W.mapTo(&Box, QPoint(0, 0)), W.size());
}

TEST_P(LogCloseDialogNames, EveryLineShowsWholeAndNothingOverlaps) {
    TLogCloseDialog Box(nullptr, [] {});
    Box.show();
    QApplication::processEvents();
    const int Width = Box.width();
    const QString Text = QString::fromStdString(BacklogText({18942, 1034816}, GetParam().FileName));
    Box.SetBacklog(Text);
    QApplication::processEvents();
    // The whole name, neither shortened nor widening the box.
    EXPECT_EQ(Box.BacklogLabel->text(), Text);
    EXPECT_EQ(Box.width(), Width);

    const auto* Explanation = Box.findChild<QLabel*>(QStringLiteral("ExplanationLabel"));
    const auto* Buttons = Box.findChild<QDialogButtonBox*>();
    ASSERT_NE(Explanation, nullptr);
    ASSERT_NE(Buttons, nullptr);
    // Each size of the box: as it came, made wider, and made as small as it lets itself be.
    for (const QSize Size : {Box.size(), QSize(Width + 200, Box.height()), QSize(1, 1)}) {
        Box.resize(Size);
        QApplication::processEvents();
        SCOPED_TRACE(testing::Message() << Box.width() << "x" << Box.height());
        EXPECT_GE(Box.height(), Box.layout()->totalHeightForWidth(Box.width()));
        const QRect Parts[] = {InBox(Box, *Box.BacklogLabel), InBox(Box, *Explanation),
                               InBox(Box, *Box.AbandonButton)};
        for (const QLabel* Label : {static_cast<const QLabel*>(Box.BacklogLabel), Explanation})
            EXPECT_LE(Label->heightForWidth(Label->width()), Label->height())
                << Label->objectName().toStdString();
        for (size_t I = 0; I < std::size(Parts); ++I) {
            EXPECT_TRUE(Box.rect().contains(Parts[I])) << I;
            for (size_t J = I + 1; J < std::size(Parts); ++J)
                EXPECT_FALSE(Parts[I].intersects(Parts[J])) << I << " and " << J;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LogCloseDialogNames,
    testing::Values(TNameCase{"Short", "Log.csv"},
                    TNameCase{"DeepFolders", "/srv/acquisition/bench-3/2024-05-17/long-term-drift/"
                                             "channel-pair-a/questrovia-output.fifo"},
                    TNameCase{"OneLongName", "/tmp/" + std::string(240, 'x') + ".fifo"},
                    TNameCase{"Spaces", "/home/pat/My Recordings/Run of the 17th, bench 3.csv"}),
    [](const testing::TestParamInfo<TNameCase>& Info) { return Info.param.Title; });

} // namespace
