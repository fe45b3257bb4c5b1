/*
 * Tests how the window restores the AD0Range and AD1Range choices from the settings file and
 * stores them back, using TFormTest's Settings file, Form and Reports. Restoring never rewrites
 * the file and never reports anything. A missing or unusable value falls back to item 1, and an
 * in-range int is clamped to the items. Storing happens only on a real change and always writes
 * both values, with -1 for a group that has nothing selected. A garbled file or a settings
 * location that cannot be used is handled without any report to the user.
 */
#include "app/settings/RangeSettings.h"

#include "app/FormFixture.h"
#include "app/RadioGroup.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

namespace {

struct TRestoreCase {
    const char* Name;
    std::optional<QByteArray> File; // nothing: no settings file at all
    int AD0;
    int AD1;
};

class RangeRestore : public TFormTest, public testing::WithParamInterface<TRestoreCase> {};

TEST_P(RangeRestore, SelectsTheStoredItemsAndWritesNothing) {
    const TRestoreCase& Case = GetParam();
    // A case with no File leaves the settings file absent.
    if (Case.File)
        Settings.Write(*Case.File);

    CreateForm();

    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), Case.AD0);
    EXPECT_EQ(Form->AD1RangeRadios()->ItemIndex(), Case.AD1);
    // Restoring leaves the file byte for byte as it was, or still absent (nullopt).
    EXPECT_EQ(Settings.Read(), Case.File);
    EXPECT_TRUE(Reports.empty());
}

// A null pointer leaves that key out. For example, Stored(nullptr, "6") gives
// "[General]\nAD1Range=6\n".
QByteArray Stored(const char* AD0, const char* AD1) {
    QByteArray Text = "[General]\n";
    if (AD0)
        Text += QByteArray("AD0Range=") + AD0 + "\n";
    if (AD1)
        Text += QByteArray("AD1Range=") + AD1 + "\n";
    return Text;
}

// Only decimal ints that fit 32 bits are clamped. 8 and 2147483647 become 7, and -1 and
// -2147483648 become -1. Numbers beyond int, hex, fractions, lists and other text all fall back to
// item 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeRestore,
    testing::Values(TRestoreCase{"NoFile", std::nullopt, 1, 1},
                    TRestoreCase{"EmptyFile", QByteArray(), 1, 1},
                    TRestoreCase{"BothStored", Stored("3", "0"), 3, 0},
                    TRestoreCase{"OneMissing", Stored(nullptr, "6"), 1, 6},
                    TRestoreCase{"EightAndAbove", Stored("8", "2147483647"), 7, 7},
                    TRestoreCase{"MinusOneAndBelow", Stored("-1", "-2147483648"), -1, -1},
                    TRestoreCase{"Text", Stored("abc", "3V"), 1, 1},
                    TRestoreCase{"NotDecimal", Stored("0x3", "1.5"), 1, 1},
                    TRestoreCase{"OutOfRange", Stored("2147483648", "-2147483649"), 1, 1},
                    TRestoreCase{"HugeNumber", Stored("4294967295", "99999999999999999999"), 1, 1},
                    TRestoreCase{"List", Stored("2, 3", "@Invalid()"), 1, 1},
                    TRestoreCase{"Garbled",
                                 QByteArray("\0\xff\xfe[[[=\n=\x01\x02garbage\n\xc3(", 20), 1, 1}),
    [](const testing::TestParamInfo<TRestoreCase>& Info) { return std::string(Info.param.Name); });

// Int and long long variants are accepted when their values fit in int. Unsigned 0xFFFFFFFF, 2^40,
// doubles, byte arrays, a lone minus sign and an empty variant all give nullopt.
TEST(RangeSetting, ParsesOnlyIntegersThatFit32Bits) {
    EXPECT_EQ(ParseRangeSetting(QVariant(5)), 5);
    EXPECT_EQ(ParseRangeSetting(QVariant(qlonglong(-1))), -1);
    EXPECT_EQ(ParseRangeSetting(QVariant(quint32(0xFFFFFFFF))), std::nullopt);
    EXPECT_EQ(ParseRangeSetting(QVariant(qlonglong(1) << 40)), std::nullopt);
    EXPECT_EQ(ParseRangeSetting(QVariant(2.0)), std::nullopt);
    EXPECT_EQ(ParseRangeSetting(QVariant(QByteArray("2"))), std::nullopt);
    EXPECT_EQ(ParseRangeSetting(QVariant(QString("-"))), std::nullopt);
    EXPECT_EQ(ParseRangeSetting(QVariant()), std::nullopt);
}

class RangeStore : public TFormTest {
  protected:
    // The values in the file as written, in order.
    QList<QByteArray> StoredLines() const {
        QList<QByteArray> Lines;
        // A missing file reads as empty, so the result is an empty list. Only lines starting with
        // "AD" are kept, in the order they appear in the file.
        for (const QByteArray& Line : Settings.Read().value_or(QByteArray()).split('\n'))
            if (Line.startsWith("AD"))
                Lines.append(Line);
        return Lines;
    }
};

TEST_F(RangeStore, AChangeInEitherGroupWritesBothValues) {
    CreateForm();
    // The click changes only AD1, yet the untouched AD0 default of 1 is written too.
    QTest::mouseClick(Form->AD1RangeRadios()->Button(4), Qt::LeftButton);
    EXPECT_EQ(StoredLines(), (QList<QByteArray>{"AD0Range=1", "AD1Range=4"}));

    Form->AD0RangeRadios()->SetItemIndex(6);
    EXPECT_EQ(StoredLines(), (QList<QByteArray>{"AD0Range=6", "AD1Range=4"}));

    // And the next start restores them.
    Form.reset();
    CreateForm();
    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), 6);
    EXPECT_EQ(Form->AD1RangeRadios()->ItemIndex(), 4);
    EXPECT_TRUE(Reports.empty());
}

// Both actions pick item 1, which is already the default, so neither is a change and no file is
// created.
TEST_F(RangeStore, AClickOnTheSelectedItemWritesNothing) {
    CreateForm();
    QTest::mouseClick(Form->AD0RangeRadios()->Button(1), Qt::LeftButton);
    Form->AD1RangeRadios()->SetItemIndex(1);
    EXPECT_EQ(Settings.Read(), std::nullopt);
}

TEST_F(RangeStore, AGroupWithoutSelectionIsStoredAsMinusOne) {
    // AD1Range=-7 clamps to -1 on restore, so AD1 has no selection. It is then stored as -1 when
    // AD0 changes.
    Settings.Write("[General]\nAD0Range=2\nAD1Range=-7\n");
    CreateForm();
    QTest::mouseClick(Form->AD0RangeRadios()->Button(5), Qt::LeftButton);
    EXPECT_EQ(StoredLines(), (QList<QByteArray>{"AD0Range=5", "AD1Range=-1"}));
}

TEST_F(RangeStore, AGarbledFileIsReplacedByTheChoices) {
    // The explicit length keeps the leading zero byte. The garbled file gives the defaults, and
    // the first change replaces it.
    Settings.Write(QByteArray("\0\xff[x\nAD0Range=zz\n", 18));
    CreateForm();
    Form->AD0RangeRadios()->SetItemIndex(3);
    Form.reset();
    CreateForm();
    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), 3);
    EXPECT_EQ(Form->AD1RangeRadios()->ItemIndex(), 1);
    EXPECT_TRUE(Reports.empty());
}

// Where the file should be stands something that is no file (works for every user, the
// superuser included, unlike permissions).
class RangeBrokenLocation : public RangeStore, public testing::WithParamInterface<bool> {};

// True puts a directory at the settings file's own path. False puts a plain file where its folder
// should be. Either way the window starts on item 1, still accepts the click, and Reports stays
// empty.
TEST_P(RangeBrokenLocation, NeverReachesTheUser) {
    if (GetParam())
        QDir(Settings.Dir()).mkpath(QStringLiteral("ZORVA/Brenim.conf"));
    else
        QFile(Settings.Dir() + QStringLiteral("/ZORVA")).open(QIODevice::WriteOnly);

    CreateForm();
    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), 1);
    QTest::mouseClick(Form->AD0RangeRadios()->Button(5), Qt::LeftButton);
    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), 5);
    EXPECT_TRUE(Reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Locations, RangeBrokenLocation, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "FileIsADirectory" : "FolderIsAFile");
                         });

} // namespace
