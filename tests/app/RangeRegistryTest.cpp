// The window's two ranges in the Windows registry, read back by Windows' own reg.exe: the values
// AD0Range and AD1Range under HKEY_CURRENT_USER\Software\ZORVA\Brenim, as REG_DWORD, and what a
// user (or an older program) left there restored.

#include "app/FormFixture.h"
#include "app/RadioGroup.h"
#include "app/settings/RangeSettings.h"

#include <QProcess>
#include <QRadioButton>
#include <QTest>

namespace {

const QString Key = QStringLiteral("HKEY_CURRENT_USER\\Software\\ZORVA\\Brenim");

// "reg.exe ARGUMENTS": its output, and whether it succeeded.
std::pair<QString, bool> Reg(const QStringList& Arguments) {
    QProcess Process;
    Process.start(QStringLiteral("reg.exe"), Arguments);
    const bool Ended = Process.waitForFinished(20000);
    return {QString::fromLocal8Bit(Process.readAllStandardOutput()),
            Ended && Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0};
}

// The type and data reg.exe shows for Value, "REG_DWORD 0x4"; empty when it has none.
QString Shown(const QString& Value) {
    const auto [Output, Succeeded] = Reg({"query", Key, "/v", Value});
    if (!Succeeded)
        return {};
    for (const QString& Line : Output.split(QLatin1Char('\n'))) {
        const QStringList Fields = Line.simplified().split(QLatin1Char(' '));
        if (Fields.size() == 3 && Fields[0] == Value)
            return Fields[1] + QLatin1Char(' ') + Fields[2];
    }
    return {};
}

class RangeRegistry : public TFormTest {};

TEST_F(RangeRegistry, AChangeWritesBothAsDoubleWords) {
    CreateForm();
    EXPECT_EQ(Shown("AD0Range"), QString()) << "a start writes nothing";
    QTest::mouseClick(Form->AD1RangeRadios()->Button(4), Qt::LeftButton);
    EXPECT_EQ(Shown("AD0Range"), "REG_DWORD 0x1");
    EXPECT_EQ(Shown("AD1Range"), "REG_DWORD 0x4");
    Form->AD0RangeRadios()->SetItemIndex(-1);
    EXPECT_EQ(Shown("AD0Range"), "REG_DWORD 0xffffffff"); // -1: nothing selected
    EXPECT_EQ(Shown("AD1Range"), "REG_DWORD 0x4");
}

TEST_F(RangeRegistry, WhatRegExeLeftIsRestored) {
    struct TCase {
        QStringList Type, Data;
        int AD0, AD1;
    };
    const TCase Cases[] = {
        {{"REG_DWORD", "REG_DWORD"}, {"3", "0"}, 3, 0},
        {{"REG_DWORD", "REG_DWORD"}, {"4294967295", "9"}, -1, 7}, // -1 and beyond the last
        {{"REG_SZ", "REG_SZ"}, {"5", "abc"}, 5, 1},               // decimal text, or the default
        {{"REG_QWORD", "REG_BINARY"}, {"2", "0102"}, 2, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Data.join(' ').toStdString());
        ForgetNativeSettings();
        for (int I = 0; I < 2; ++I)
            ASSERT_TRUE(Reg({"add", Key, "/v", I == 0 ? "AD0Range" : "AD1Range", "/t", Case.Type[I],
                             "/d", Case.Data[I], "/f"})
                            .second);
        CreateForm();
        EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), Case.AD0);
        EXPECT_EQ(Form->AD1RangeRadios()->ItemIndex(), Case.AD1);
        Form.reset();
    }
}

} // namespace
