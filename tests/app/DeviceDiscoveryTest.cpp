/*
 * Tests how the window fills its device box from a scripted device library. A parameterised suite
 * sets the library's mask and devices, builds the form and checks the entries, the selection, the
 * form's DeviceIndex and the exact sequence of library calls. Selection covers picking an entry
 * and detecting again. Further tests cover a query that throws while listing, a library that loads
 * only as the simulated device, and the width of the opened list under the Windows style.
 * Library.Mask and Library.Devices must be set before CreateForm, because the form lists the
 * devices while it is constructed.
 */
#include "app/FormFixture.h"
#include "device/DeviceLibrary.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <memory>

namespace {

// Gathers the box's texts in their order, so that a whole list is checked with one comparison.
QStringList Entries(const QComboBox* Combo) {
    QStringList Texts;
    for (int I = 0; I < Combo->count(); ++I)
        Texts.append(Combo->itemText(I));
    return Texts;
}

// Mask is what GetDevices returns and Devices answer the queries. DeviceIndex is the device
// expected to be selected, -1 for none. Name becomes the test's name suffix.
struct TDiscoveryCase {
    const char* Name;
    uint32_t Mask;
    std::vector<TScriptedDevice> Devices;
    QStringList Expected;
    int32_t DeviceIndex;
};

class Discovery : public TFormTest, public testing::WithParamInterface<TDiscoveryCase> {};

TEST_P(Discovery, ListsTheSupportedDevicesAndSelectsTheFirst) {
    const TDiscoveryCase& Case = GetParam();
    Library.Mask = Case.Mask;
    Library.Devices = Case.Devices;

    CreateForm();

    EXPECT_EQ(Entries(Form->DeviceCombo()), Case.Expected);
    // An empty list leaves the box with no current item (-1); otherwise the first entry is
    // current.
    EXPECT_EQ(Form->DeviceCombo()->currentIndex(), Case.Expected.isEmpty() ? -1 : 0);
    EXPECT_EQ(Form->DeviceIndex, Case.DeviceIndex);
    EXPECT_TRUE(Reports.empty());

    // Every index is closed first, then the mask is asked once, then each present device is
    // queried in ascending order with the whole 256-byte buffer offered and no extra outputs.
    std::vector<std::string> ExpectedCalls(32, "VORDAX_CloseDevice");
    // The mask is asked exactly once, after all 32 closes and before any query.
    ExpectedCalls.push_back("GetDevices");
    for (uint32_t I = 0; I < 32; ++I)
        if (Case.Mask & (1u << I))
            ExpectedCalls.push_back("QueryDeviceInfo");
    EXPECT_EQ(Library.CallNames(), ExpectedCalls);
    for (uint32_t I = 0; I < 32; ++I)
        EXPECT_EQ(Library.Calls[I].Args, std::vector<uint64_t>{I});
    // Bit walks the mask's set bits upward in step with the queries. For mask (1<<2)|(1<<5), the
    // first query must carry {2, 256} and the second {5, 256}, whatever order the scripted devices
    // were given in.
    uint32_t Bit = 0;
    for (const TScriptedCall& Query : Library.CallsTo("QueryDeviceInfo")) {
        while ((Case.Mask & (1u << Bit)) == 0)
            ++Bit;
        EXPECT_EQ(Query.Args, (std::vector<uint64_t>{Bit++, 256}));
        EXPECT_TRUE(Query.NullExtras);
    }
}

// 0x8180 is the only product ID that is listed in these cases. OtherProducts drops 0x18180, whose
// low 16 bits are 0x8180, so the whole 32-bit ID is compared.
TScriptedDevice Device(uint32_t Index, std::string Name, uint32_t ProductID = 0x8180) {
    return {Index, ProductID, std::move(Name)};
}

// Sets the name length the query reports apart from the name's bytes. 300 yields only 256
// characters (the buffer's size), 3 cuts "Abcdef" to "Abc", and 0 gives an empty name.
TScriptedDevice WithLength(TScriptedDevice D, uint32_t Length) {
    D.ReportedNameLength = Length;
    return D;
}

// The query of this device returns Status. The device gets no entry, while the devices after it
// are still listed (FailingQuery).
TScriptedDevice Failing(TScriptedDevice D, uint32_t Status) {
    D.QueryStatus = Status;
    return D;
}

// A mask bit with no device behind it gives no entry. Name bytes are read as Windows-1252 (0x80
// shows as €). A zero byte ends the name even within the reported length. "%1 %2" shows literally.
// 0x80000001 checks bits 0 and 31 together.
INSTANTIATE_TEST_SUITE_P(
    Cases, Discovery,
    testing::Values(
        TDiscoveryCase{"NoDevice", 0, {}, {}, -1},
        TDiscoveryCase{"TwoDevices",
                       (1u << 2) | (1u << 5),
                       {Device(5, "Five"), Device(2, "Two")},
                       {"[2] Two(8180)", "[5] Five(8180)"},
                       2},
        TDiscoveryCase{"OtherProducts",
                       (1u << 0) | (1u << 1) | (1u << 3),
                       {Device(0, "Old", 0x8181), Device(1, "Wide", 0x18180), Device(3, "Ok")},
                       {"[3] Ok(8180)"},
                       3},
        TDiscoveryCase{"OnlyOtherProducts", 1u << 4, {Device(4, "Other", 0x1234)}, {}, -1},
        TDiscoveryCase{"FailingQuery",
                       (1u << 4) | (1u << 6),
                       {Failing(Device(4, "Bad"), 5), Device(6, "Good")},
                       {"[6] Good(8180)"},
                       6},
        TDiscoveryCase{"MaskBitWithoutDevice", 1u << 9, {}, {}, -1},
        TDiscoveryCase{
            "NameLengthZero", 1u << 4, {WithLength(Device(4, "Hidden"), 0)}, {"[4] (8180)"}, 4},
        TDiscoveryCase{"NameLength300",
                       1u << 1,
                       {WithLength(Device(1, std::string(300, 'n')), 300)},
                       {"[1] " + QString(256, 'n') + "(8180)"},
                       1},
        TDiscoveryCase{
            "NameLengthShort", 1u << 1, {WithLength(Device(1, "Abcdef"), 3)}, {"[1] Abc(8180)"}, 1},
        TDiscoveryCase{"BracketInName", 1u << 7, {Device(7, "A]12[B]")}, {"[7] A]12[B](8180)"}, 7},
        TDiscoveryCase{"Windows1252Name",
                       1u << 2,
                       {Device(2, "\xB1"
                                  "5V \x80\x85\xB5 Caf\xE9")},
                       {QString::fromUtf8("[2] ±5V €…µ Café(8180)")},
                       2},
        TDiscoveryCase{"ZeroInName",
                       1u << 0,
                       {WithLength(Device(0, std::string("AB\0CD", 5)), 5)},
                       {"[0] AB(8180)"},
                       0},
        TDiscoveryCase{"PercentInName", 1u << 0, {Device(0, "%1 %2")}, {"[0] %1 %2(8180)"}, 0},
        TDiscoveryCase{"HighestIndex",
                       0x80000001u,
                       {Device(31, "Last"), Device(0, "First")},
                       {"[0] First(8180)", "[31] Last(8180)"},
                       0}),
    [](const testing::TestParamInfo<TDiscoveryCase>& Info) {
        return std::string(Info.param.Name);
    });

// Two supported devices at indexes 2 and 5, listed when the form is created.
class Selection : public TFormTest {
  protected:
    void SetUp() override {
        Library.Mask = (1u << 2) | (1u << 5);
        Library.Devices = {Device(2, "Two"), Device(5, "Five")};
        CreateForm();
    }

    // Pressing Down in the focused box moves from the first entry to the second, as a user would.
    void PickSecondEntry() {
        Form->DeviceCombo()->setFocus();
        QTest::keyClick(Form->DeviceCombo(), Qt::Key_Down);
    }
};

TEST_F(Selection, PickingAnEntrySetsItsDevice) {
    PickSecondEntry();
    EXPECT_EQ(Form->DeviceCombo()->currentIndex(), 1);
    EXPECT_EQ(Form->DeviceIndex, 5);
}

TEST_F(Selection, RedetectSelectsTheFirstEntryAgain) {
    PickSecondEntry();
    // Clears the record of the first listing, so only the calls of the detection that follows are
    // counted.
    Library.Calls.clear();
    QTest::mouseClick(Form->DeviceDetectButton(), Qt::LeftButton);
    EXPECT_EQ(Entries(Form->DeviceCombo()), QStringList({"[2] Two(8180)", "[5] Five(8180)"}));
    EXPECT_EQ(Form->DeviceCombo()->currentIndex(), 0);
    EXPECT_EQ(Form->DeviceIndex, 2);
    // A new detection repeats the whole sequence: 32 closes, one mask request and 2 queries, 35
    // calls.
    EXPECT_EQ(Library.CallNames().size(), 32u + 1 + 2);
}

// After detecting again with only an unsupported product present, the box is empty, no device is
// selected and nothing is reported.
TEST_F(Selection, RedetectAfterTheDeviceWasUnpluggedLeavesNothingSelected) {
    PickSecondEntry();
    Library.Mask = 1u << 3;
    Library.Devices = {Device(3, "Other", 0x9000)};
    QTest::mouseClick(Form->DeviceDetectButton(), Qt::LeftButton);
    EXPECT_EQ(Form->DeviceCombo()->count(), 0);
    EXPECT_EQ(Form->DeviceCombo()->currentIndex(), -1);
    EXPECT_EQ(Form->DeviceIndex, -1);
    EXPECT_TRUE(Reports.empty());
}

// A library that fails at the third device with an error raised inside the call.
uint32_t CloseNothing(uint32_t) {
    return 0;
}
uint32_t DevicesOneThreeFive() {
    return (1u << 1) | (1u << 3) | (1u << 5);
}
// Throws at index 3. Every other index gets product 0x8180 and the one-byte name "D". Index 1 is
// therefore listed, and the listing ends at 3, so index 5 never shows.
uint32_t QueryFailingAtThree(uint32_t Index, uint32_t* ProductID, uint32_t* NameSize, char* Name,
                             uint32_t*, uint32_t*) {
    if (Index == 3)
        throw EOutOfMemory("Out of memory");
    *ProductID = 0x8180;
    *NameSize = 1;
    Name[0] = 'D';
    return 0;
}

TEST_F(TFormTest, AnErrorWhileListingIsReportedAndTheWindowStillOpens) {
    // Starts from the scripted table and replaces three of its functions with the plain ones
    // above.
    TVordaxLibrary Throwing = Library.Table();
    Throwing.VORDAX_CloseDevice = CloseNothing;
    Throwing.GetDevices = DevicesOneThreeFive;
    Throwing.QueryDeviceInfo = QueryFailingAtThree;

    // Builds the form directly rather than through CreateForm, so that the report is checked
    // before the window is shown. The report adds the final full stop.
    Form = std::make_unique<TMainForm>(Throwing, Report);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Text, "Out of memory.");
    Form->show();
    EXPECT_TRUE(Form->isVisible());

    // The entries added so far stay, none is selected and no device is.
    EXPECT_EQ(Entries(Form->DeviceCombo()), QStringList({"[1] D(8180)"}));
    EXPECT_EQ(Form->DeviceCombo()->currentIndex(), -1);
    EXPECT_EQ(Form->DeviceIndex, -1);
}

// A device library that is found but cannot serve: the simulated device serves the window, and
// its entry in the list says so plainly, the simulator's name in the entry's usual form.
TEST_F(TFormTest, AFoundLibraryThatCannotServeListsTheSimulatedDevice) {
    const TDeviceLibrary Loaded = LoadDeviceLibrary(INCOMPLETE_LIBRARY_PATH);
    ASSERT_TRUE(Loaded.IsSimulated());
    Form = std::make_unique<TMainForm>(Loaded.Table(), Report);
    EXPECT_EQ(Entries(Form->DeviceCombo()), QStringList{"[0] Simulated device(8180)"});
    EXPECT_EQ(Form->DeviceIndex, 0);
    // Destroys the window while Loaded, whose table it was given, still exists. Otherwise the
    // fixture would destroy it only after Loaded has gone.
    Form.reset();
}

// A long device name shows whole in the opened list, while the closed box keeps its width. The
// Windows style (as on Windows itself) opens the list as wide as the box, eliding what does not
// fit; styles that size the list to its entries anyway (Fusion) would not show the fault.
TEST_F(TFormTest, TheOpenedListIsAsWideAsItsLongestEntry) {
    Library.Mask = 0b11;
    Library.Devices = {Device(0, "Simulated device"),
                       Device(1, "Bench box A with a rather long name, serial 0042")};
    CreateForm();
    // The widgets do not take ownership of a style, so this pointer keeps it. Both styles are
    // reset to nullptr at the end, before it is destroyed.
    const std::unique_ptr<QStyle> Windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(Windows);
    QComboBox* Combo = Form->DeviceCombo();
    Combo->setStyle(Windows.get());
    Combo->view()->setStyle(Windows.get());
    // Listed again under that style, as the window lists them under its own at the start.
    QTest::mouseClick(Form->DeviceDetectButton(), Qt::LeftButton);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QRect Closed = Combo->geometry();

    Combo->showPopup();
    QWidget* List = Combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(List));
    // The width of the long entry in the list's own font. The list's viewport must be at least
    // this wide.
    const int Longest = Combo->view()->fontMetrics().horizontalAdvance(Combo->itemText(1));
    EXPECT_GE(Combo->view()->viewport()->width(), Longest)
        << "list " << List->width() << " wide for an entry of " << Longest;
    EXPECT_GE(List->width(), Closed.width());
    Combo->hidePopup();
    // Closing the list leaves the closed box exactly as it was, so only the opened list grows.
    EXPECT_EQ(Combo->geometry(), Closed);
    Combo->setStyle(nullptr);
    Combo->view()->setStyle(nullptr);
}

} // namespace
