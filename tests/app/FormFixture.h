#pragma once

// A window on a scripted device library, with a private settings location and an error report
// that records instead of showing boxes.

#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "app/ReadoutLabel.h"
#include "app/TestSettings.h"
#include "device/ScriptedLibrary.h"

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

    TTestSettings Settings;
    TScriptedLibrary Library;
    std::vector<TReportedError> Reports;
    TErrorReport Report{[this](const QString& Caption, const QString& Text) {
        Reports.push_back({Caption, Text});
    }};
    std::unique_ptr<TMainForm> Form;
};
