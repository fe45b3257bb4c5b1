/*
 * Tests for TRadioGroup, built here with eight items and 4 as the third argument. SetItemIndex
 * clamps any int to the range from -1 to the last item, and exactly the selected button is left
 * checked. Click fires once for each real change of the index, whether it comes from the program,
 * a mouse click or an arrow key, and never for a repeat of the current item. The eight items fill
 * four columns of two, top then bottom.
 */
#include "app/RadioGroup.h"

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList Items = {"a", "b", "c", "d", "e", "f", "g", "h"};

struct TClampCase {
    int Set;
    int Expected;
};

class RadioGroupClamp : public testing::TestWithParam<TClampCase> {};

TEST_P(RadioGroupClamp, ItemIndexStaysWithinMinusOneAndTheLastItem) {
    // Selecting item 3 first makes each clamped case a real change, and the check loop confirms
    // that button 3 lost its check.
    TRadioGroup Group("G", Items, 4);
    Group.SetItemIndex(3);
    Group.SetItemIndex(GetParam().Set);
    EXPECT_EQ(Group.ItemIndex(), GetParam().Expected);
    for (int I = 0; I < Group.Count(); ++I)
        EXPECT_EQ(Group.Button(I)->isChecked(), I == GetParam().Expected) << "item " << I;
}

// INT_MIN is written as -2147483647 - 1 so that the literal keeps type int. Each extreme clamps:
// the minimum and -5 go to -1, while 8 and INT_MAX go to 7.
INSTANTIATE_TEST_SUITE_P(Values, RadioGroupClamp,
                         testing::Values(TClampCase{-2147483647 - 1, -1}, TClampCase{-5, -1},
                                         TClampCase{-1, -1}, TClampCase{0, 0}, TClampCase{7, 7},
                                         TClampCase{8, 7}, TClampCase{2147483647, 7}));

TEST(RadioGroup, ClicksOnEveryChangeByProgramOrUserButNotOnTheSelectedItem) {
    TRadioGroup Group("G", Items, 4);
    Group.show();
    QSignalSpy Clicks(&Group, &TRadioGroup::Click);

    Group.SetItemIndex(2);
    EXPECT_EQ(Clicks.count(), 1);
    Group.SetItemIndex(2);
    EXPECT_EQ(Clicks.count(), 1);
    Group.SetItemIndex(9); // clamps to 7: a change
    EXPECT_EQ(Clicks.count(), 2);
    Group.SetItemIndex(8); // clamps to 7 again: none
    EXPECT_EQ(Clicks.count(), 2);

    // Button 4 is unchecked here, so the click changes the index from 7 to 4 and counts as the
    // third Click.
    QTest::mouseClick(Group.Button(4), Qt::LeftButton);
    EXPECT_EQ(Group.ItemIndex(), 4);
    EXPECT_EQ(Clicks.count(), 3);
    // Clicking a radio button that is already checked leaves it checked, so nothing changes and no
    // Click is sent.
    QTest::mouseClick(Group.Button(4), Qt::LeftButton);
    EXPECT_EQ(Clicks.count(), 3);

    // Clearing the selection is still a change from 4 and sends a Click. The next click on button
    // 0 then selects from nothing.
    Group.SetItemIndex(-1);
    EXPECT_EQ(Clicks.count(), 4);
    QTest::mouseClick(Group.Button(0), Qt::LeftButton);
    EXPECT_EQ(Group.ItemIndex(), 0);
    EXPECT_EQ(Clicks.count(), 5);
}

TEST(RadioGroup, ArrowKeysChangeTheItemAndClick) {
    TRadioGroup Group("G", Items, 4);
    Group.resize(216, 64);
    Group.show();
    // Key events only reach the focused button once the window is really active.
    QApplication::setActiveWindow(&Group);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Group));
    Group.SetItemIndex(1);
    // The spy starts after SetItemIndex(1) so that this selection's Click is not counted. Right
    // then Up makes exactly two.
    QSignalSpy Clicks(&Group, &TRadioGroup::Click);
    Group.Button(1)->setFocus();
    // Item 1 is the bottom of the first column; item 3 stands right of it.
    QTest::keyClick(Group.Button(1), Qt::Key_Right);
    EXPECT_EQ(Group.ItemIndex(), 3);
    QTest::keyClick(Group.Button(3), Qt::Key_Up);
    EXPECT_EQ(Group.ItemIndex(), 2);
    EXPECT_EQ(Clicks.count(), 2);
}

TEST(RadioGroup, ItemsFillTheColumnsOneAfterTheOther) {
    TRadioGroup Group("G", {"0-10V", "+-10V", "0-5V", "+-5V", "0-2V", "+-2V", "0-1V", "+-1V"}, 4);
    Group.resize(216, 64);
    Group.show();
    QStringList Top, Bottom;
    const int TopY = Group.Button(0)->y();
    for (int I = 0; I < Group.Count(); ++I)
        (Group.Button(I)->y() == TopY ? Top : Bottom).append(Group.Button(I)->text());
    EXPECT_EQ(Top, QStringList({"0-10V", "0-5V", "0-2V", "0-1V"}));
    EXPECT_EQ(Bottom, QStringList({"+-10V", "+-5V", "+-2V", "+-1V"}));
    // Each odd item sits under the even one before it, at the same x and lower down. Each column
    // pair lies right of the previous pair.
    for (int I = 1; I < Group.Count(); I += 2) {
        EXPECT_EQ(Group.Button(I)->x(), Group.Button(I - 1)->x());
        EXPECT_GT(Group.Button(I)->y(), TopY);
        if (I > 1) {
            EXPECT_GT(Group.Button(I - 1)->x(), Group.Button(I - 3)->x());
        }
    }
}

} // namespace
