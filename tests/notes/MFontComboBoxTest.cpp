// The font picker of the note dialogs: its fixed list, and the reload when device or style change.
#include "notes/MFontComboBox.h"

#include <gtest/gtest.h>

using memvo::TMFontComboBox;

TEST(MFontComboBox, StartsWithTheFixedListAndReloadsOnlyOnAChange)
{
    TMFontComboBox box;
    EXPECT_EQ(box.count(), TMFontComboBox::FixedFontNames().size());
    EXPECT_EQ(box.currentText(), QString::fromUtf8("굴림"));
    // Neither setter may reload here: a reload would replace the fixed list with installed fonts,
    // and the second entry checked below would no longer be certain.
    box.SetFontStyle(TMFontComboBox::mfsHorizontal); // the value it has
    box.SetFontDevice(TMFontComboBox::mfdScreen);
    EXPECT_EQ(box.itemText(1), QString::fromUtf8("굴림체"));
    box.SetFontDevice(TMFontComboBox::mfdAll);
    // A reload selects the first name, or nothing (-1) on a machine without fonts, where the loop
    // below checks nothing.
    EXPECT_EQ(box.currentIndex(), box.count() > 0 ? 0 : -1);
    for (int i = 0; i < box.count(); ++i)
        EXPECT_FALSE(box.itemText(i).startsWith('@'));
}

TEST(MFontComboBox, DeviceAndStyleChooseTheNames)
{
    // Unsorted on purpose of the checks below, with Arial in both lists: all devices with all
    // styles turn these six names into five, sorted, "@" names first.
    const QStringList screen = {"Serif", "@Gulim", "Arial"};
    const QStringList printer = {"Arial", "Courier", "@Batang"};
    struct Case
    {
        TMFontComboBox::TMFontDevice device;
        TMFontComboBox::TMFontStyle style;
        QStringList names;
    } cases[] = {
        {TMFontComboBox::mfdScreen, TMFontComboBox::mfsHorizontal, {"Arial", "Serif"}},
        {TMFontComboBox::mfdPrinter, TMFontComboBox::mfsAll, {"@Batang", "Arial", "Courier"}},
        {TMFontComboBox::mfdAll, TMFontComboBox::mfsVertical, {"@Batang", "@Gulim"}},
        {TMFontComboBox::mfdAll, TMFontComboBox::mfsAll, {"@Batang", "@Gulim", "Arial", "Courier", "Serif"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMFontComboBox::FontNames(screen, printer, c.device, c.style), c.names);
}
