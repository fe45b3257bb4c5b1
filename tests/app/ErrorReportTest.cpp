/*
 * Tests the error report: how a message becomes the shown text, how the title comes from the
 * program's file name, and that RunGuarded turns anything thrown into a report. It also checks
 * that reports made while one is being shown wait and are then summed up in a single message, that
 * a throwing presenter does not block later reports, and that the default presenter is a modal
 * critical box with only an OK button. Most tests hand the report a presenter that only records,
 * so no box ever opens.
 */
#include "app/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {

struct TShown {
    QString Caption;
    QString Text;
};

struct TDotCase {
    std::string Message;
    QString Shown;
};

class DotRule : public testing::TestWithParam<TDotCase> {};

// The rule goes by the last byte compared with '.'. '7', '/' and ':' lie above it, so a full stop
// is added. '.', '!', ')', '\'', ' ', '-' and ',' do not, so the text stays as it is. An empty
// text stays empty.
TEST_P(DotRule, AppendsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(TErrorReport::MessageText(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DotRule,
    testing::Values(TDotCase{"", ""},
                    TDotCase{"Cannot create file Log.csv", "Cannot create file Log.csv."},
                    TDotCase{"Error 7", "Error 7."}, TDotCase{"in /tmp/", "in /tmp/."},
                    TDotCase{"key:", "key:."}, TDotCase{"Done.", "Done."},
                    TDotCase{"Stop!", "Stop!"}, TDotCase{"(see above)", "(see above)"},
                    TDotCase{"'quoted'", "'quoted'"}, TDotCase{"space ", "space "},
                    TDotCase{"dash-", "dash-"}, TDotCase{"comma,", "comma,"},
                    // A non-ASCII last character ends in a byte above "." in UTF-8 as well.
                    TDotCase{"Gr\xC3\xBC\xC3\x9F", QString::fromUtf8("Grüß.")}));

struct TTitleCase {
    QString ProgramFile;
    QString Title;
};

class ApplicationTitle : public testing::TestWithParam<TTitleCase> {};

// Only the file's name counts: "/a.b/My.Logger.v2" gives "My". The first character stays as it is
// and the rest is lowercased, so "QUESTROVIA.EXE" becomes "Questrovia" and "questrovia" keeps its
// lowercase q. A name that starts with a dot gives an empty title.
TEST_P(ApplicationTitle, IsTheFileNameCutAtTheFirstDotWithTheRestInLowerCase) {
    EXPECT_EQ(TErrorReport::ApplicationTitle(GetParam().ProgramFile), GetParam().Title);
}

INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitle,
                         testing::Values(TTitleCase{"/work/build/Questrovia", "Questrovia"},
                                         TTitleCase{"/opt/QUESTROVIA.EXE", "Questrovia"},
                                         TTitleCase{"questrovia", "questrovia"},
                                         TTitleCase{"/a.b/My.Logger.v2", "My"},
                                         TTitleCase{"/bin/x", "x"},
                                         TTitleCase{"/home/u/.hidden", ""}));

TEST(ErrorReport, ShowsTheMessageUnderTheProgramsTitle) {
    std::vector<TShown> Shown;
    TErrorReport Report([&](const QString& Caption, const QString& Text) {
        Shown.push_back({Caption, Text});
    });
    Report.Report({"EFCreateError", "Cannot create file /tmp/x/Log.csv"});
    ASSERT_EQ(Shown.size(), 1u);
    // The test program's own name, derived by the title rule above.
    EXPECT_EQ(Shown[0].Caption, "app_tests");
    EXPECT_EQ(Shown[0].Text, "Cannot create file /tmp/x/Log.csv.");
}

TEST(ErrorReport, RunGuardedReportsWhateverEscapesAndCarriesOn) {
    std::vector<QString> Shown;
    TErrorReport Report([&](const QString&, const QString& Text) { Shown.push_back(Text); });
    // std::bad_alloc becomes "Out of memory.", an exception's own message is shown with a full
    // stop, and a thrown non-exception such as 42 becomes "Unknown error.".
    RunGuarded(Report, [] { throw std::bad_alloc(); });
    RunGuarded(Report, [] { throw EWriteError("Disk full"); });
    RunGuarded(Report, [] { throw 42; });
    bool Ran = false;
    // Each guarded call is independent: after three failures the fourth still runs.
    RunGuarded(Report, [&] { Ran = true; });
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Shown, (std::vector<QString>{"Out of memory.", "Disk full.", "Unknown error."}));
}

// The box's modal loop lets the window's timer tick on; errors of those ticks must not open boxes
// on top of the open one.
TEST(ErrorReport, NeverNestsAndSaysAfterwardsHowManyErrorsCameMeanwhile) {
    std::vector<QString> Shown;
    int Depth = 0, DeepestNesting = 0;
    TErrorReport* Self = nullptr;
    // The presenter reports again while it is showing, as a timer tick inside a modal box would.
    // Three reports come during the first message and one during the summary. DeepestNesting shows
    // that none of them was presented inside another.
    TErrorReport Report([&](const QString&, const QString& Text) {
        DeepestNesting = std::max(DeepestNesting, ++Depth);
        Shown.push_back(Text);
        if (Shown.size() == 1) {
            for (int Tick = 1; Tick <= 3; ++Tick)
                Self->Report({"EOutOfMemory", "Tick " + std::to_string(Tick)});
        } else if (Shown.size() == 2) {
            Self->Report({"Exception", "During the summary"});
        }
        --Depth;
    });
    Self = &Report;

    Report.Report({"EWriteError", "First"});

    EXPECT_EQ(DeepestNesting, 1);
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0], "First.");
    // Several reports are summed up as a count with only the last one's text. A single report
    // (below) is worded in the singular and has no "The last one".
    EXPECT_EQ(Shown[1], "3 more errors occurred while the previous message was shown. The last "
                        "one:\n\nTick 3.");
    EXPECT_EQ(Shown[2], "1 more error occurred while the previous message was shown:\n\nDuring "
                        "the summary.");

    // Once every box is closed the next error gets its own box again, with no stale count.
    Report.Report({"Exception", "Later"});
    ASSERT_EQ(Shown.size(), 4u);
    EXPECT_EQ(Shown[3], "Later.");
}

// The first presentation throws. The throw does not escape Report, and the second report is
// presented all the same.
TEST(ErrorReport, AFailingPresenterDoesNotBlockLaterReports) {
    int Calls = 0;
    TErrorReport Report([&](const QString&, const QString&) {
        if (++Calls == 1)
            throw std::bad_alloc();
    });
    Report.Report({"Exception", "One"});
    Report.Report({"Exception", "Two"});
    EXPECT_EQ(Calls, 2);
}

TEST(ErrorReport, DefaultBoxIsModalWithOkAndTheCriticalIcon) {
    QString Caption, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool Modal = false;
    // The box runs its own loop; close it from inside as soon as it is up.
    QTimer Closer;
    Closer.setInterval(5);
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        for (QWidget* Top : QApplication::topLevelWidgets()) {
            auto* Box = qobject_cast<QMessageBox*>(Top);
            if (Box == nullptr || !Box->isVisible())
                continue;
            Caption = Box->windowTitle();
            Text = Box->text();
            Icon = Box->icon();
            Buttons = Box->standardButtons();
            Modal = Box->isModal();
            Box->button(QMessageBox::Ok)->click();
        }
    });
    Closer.start();
    // Made without a presenter, so it shows the real message box.
    TErrorReport Report;
    Report.Report({"EFCreateError", "Cannot create file Log.csv"});
    Closer.stop();
    EXPECT_EQ(Caption, "app_tests");
    EXPECT_EQ(Text, "Cannot create file Log.csv.");
    EXPECT_EQ(Icon, QMessageBox::Critical);
    EXPECT_EQ(Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(Modal);
}

} // namespace
