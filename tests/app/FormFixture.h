#pragma once

// A window on a scripted device library, with a private settings location and an error report
// that records instead of showing boxes.

#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "app/ReadoutLabel.h"
#include "app/TestSettings.h"
#include "device/ScriptedLibrary.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A text that differs shows as text in a failure, not as a row of 2-byte objects. Found by
// GoogleTest beside QString itself, in the global namespace.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

struct TReportedError {
    QString Caption;
    QString Text;
};

class TFormTest : public testing::Test {
  protected:
    TMainForm& CreateForm() {
        Form = std::make_unique<TMainForm>(Library.Table(), Report);
        Form->show();
        return *Form;
    }

    // Stop, and the rest of the stop with it. A file that takes its backlog at once closes within
    // Stop's handler; on a busy machine the writer can take longer than the handler waits, and
    // the window's close-watch then finishes the stop from the event loop. What a test checks
    // after a Stop is the same either way.
    void StopRun() {
        Form->StopButton()->click();
        if (Form->StartButton()->isEnabled() || Form->StopButton()->isEnabled())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StartButton()->isEnabled(); }, 20000));
    }

    TTestSettings Settings;
    TScriptedLibrary Library;
    std::vector<TReportedError> Reports;
    TErrorReport Report{[this](const QString& Caption, const QString& Text) {
        Reports.push_back({Caption, Text});
    }};
    std::unique_ptr<TMainForm> Form;
};
