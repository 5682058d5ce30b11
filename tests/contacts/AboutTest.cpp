// The operating-system text: every name table from a record of Windows values, and this system.
#include "contacts/OSTable.h"
#include "contacts/uAbout.h"

#include <QLabel>
#include <gtest/gtest.h>

// Feeds hand-filled records of Windows values through FormatOSTable and compares the product name,
// the architecture and the joined version text. The values come from the test itself, so that part
// gives the same result on whatever system runs it. The second test reads the real system through
// OSTable and the about box; as its values differ by machine, it checks only that they are filled
// or start with their fixed label.
TEST(OSTable, NamesFromTheSystemsValues)
{
    struct Case
    {
        quint32 major, minor;
        bool workstation;
        quint32 suite, productType;
        const char *name;
    };
    // The second row sets the datacenter and the enterprise bit together and expects Datacenter,
    // so that bit has to win over the other. Trailing blanks, as in "Windows 10 Home ", belong to
    // the compared text. A version outside the table, such as 4.0, gives an empty name.
    const Case cases[] = {
        {5, 0, true, 0, 0, "Windows 2000 Professional"},
        {5, 0, false, SuiteDatacenter | SuiteEnterprise, 0, "Windows 2000 Datacenter Server"},
        {5, 0, false, SuiteEnterprise, 0, "Windows 2000 Advanced Server"},
        {5, 1, true, SuitePersonal, 0, "Windows XP Home Edition"},
        {5, 1, true, 0, 0, "Windows XP Professional"},
        {5, 2, false, SuiteBlade, 0, "Windows Server 2003 Web Edition"},
        {5, 2, false, 0, 0, "Windows Server 2003 Standard Edition"},
        {5, 2, true, 0, 0, "Windows Server 2003"},
        {6, 0, true, 0, 3, "Windows Vista Home Premium "},
        {6, 1, false, 0, 7, "Windows Server 2008 R2 Server Standard (full installation)"},
        {6, 2, true, 0, 101, "Windows 10 Home "},
        // 6.3 has no base name: two blanks after "Windows".
        {6, 3, true, 0, 1, "Windows  Ultimate "},
        {6, 1, true, 0, 0x30, "Windows 7 UNKNOW_PRODUCT_TYPE[0x00000030]"},
        {4, 0, true, 0, 0, ""},
    };
    for (const Case &c : cases) {
        TOSFacts facts;
        facts.Major = c.major;
        facts.Minor = c.minor;
        facts.Workstation = c.workstation;
        facts.SuiteMask = c.suite;
        facts.ProductType = c.productType;
        EXPECT_EQ(FormatOSTable(facts).ProductName, QString::fromLatin1(c.name)) << c.major << '.' << c.minor;
    }
    // Code 0xFFFF has a text of its own, while a code without an entry, here 5, gives an empty
    // text and not "Unknown architecture.".
    const std::pair<quint16, const char *> architectures[] = {{0, "32-bit"},
                                                              {6, "Intel Itanium Processor Family (IPF)"},
                                                              {9, "64-bit"},
                                                              {0xFFFF, "Unknown architecture."},
                                                              {5, ""}};
    for (const auto &[code, text] : architectures) {
        TOSFacts facts;
        facts.Architecture = code;
        EXPECT_EQ(FormatOSTable(facts).Architecture, QString::fromLatin1(text));
    }
    TOSFacts xp;
    // The maker brings its own trailing blank; the version text adds none between maker and
    // product name.
    xp.Maker = QStringLiteral("Microsoft ");
    xp.Major = 5;
    xp.Minor = 1;
    xp.Build = 2600;
    xp.ServicePack = QStringLiteral("Service Pack 3");
    EXPECT_EQ(GetWindowsVersionText(FormatOSTable(xp)),
              QStringLiteral("Microsoft Windows XP Professional\r\n(Version 5.1 build 2600 Service Pack 3)"));
}

TEST(OSTable, ThisSystemAndTheAboutBox)
{
    const TOSTable &table = OSTable();
    EXPECT_FALSE(table.ProductName.isEmpty());
    EXPECT_FALSE(table.Architecture.isEmpty());
    TFrm_About about(nullptr);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Tavin군 메신저 정보"));
    EXPECT_TRUE(about.Lbl_Version->text().startsWith(QStringLiteral("버전 ")));
    EXPECT_TRUE(about.Lbl_Memory->text().startsWith(QStringLiteral("Total Physical Memory: ")));
    EXPECT_GT(TFrm_About::TotalPhysicalMemory(), 0);
    // The box is never shown here, so isVisible() would be false for every label. isVisibleTo()
    // asks whether the label would appear once the box is shown.
    EXPECT_FALSE(about.Lbl_Encryption->isVisibleTo(&about));
}
