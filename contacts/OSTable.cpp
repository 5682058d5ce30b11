/*
 * Builds the operating-system name and version text in two steps that meet in a TOSFacts record.
 * GatherOSFacts reads the running system into the record, and FormatOSTable turns a record into
 * strings without asking the system anything. OSTable joins the two once and keeps the result,
 * which the version text without arguments then uses. Windows names are assembled from version
 * numbers, suite bits and product type, while another system's name passes through unchanged.
 */
#include "contacts/OSTable.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace {

QString ProductTypePiece(quint32 type)
{
    // Pieces bring their own blanks because the caller joins them with none. Type 4 after "Windows
    // 7" gives "Windows 7 Enterprise ", and the trailing blank stays in the product name.
    static const std::pair<quint32, const char *> pieces[] = {
        {1, " Ultimate "},
        {2, " Home Basic "},
        {3, " Home Premium "},
        {4, " Enterprise "},
        {5, " Home Basic N"},
        {6, " Business "},
        {7, " Server Standard (full installation)"},
        {8, " Server Datacenter (full installation)"},
        {9, " Small Business Server"},
        {10, " Server Enterprise (full installation)"},
        {11, " Starter "},
        {12, " Server Datacenter (core installation)"},
        {13, " Server Standard (core installation)"},
        {14, " Server Enterprise (core installation)"},
        {15, " Server Enterprise for Itanium-based Systems"},
        {16, " Business N "},
        {17, " Web Server (full installation)"},
        {18, " HPC Edition - Cluster Server"},
        {26, " Home Premium N"},
        {27, " Enterprise N"},
        {28, " Ultimate N"},
        {29, " Web Server (core installation)"},
        {36, " Server Standard without Hyper-V (full installation)"},
        {37, " Server Datacenter without Hyper-V (full installation)"},
        {38, " Server Enterprise without Hyper-V (full installation)"},
        {39, " Server Datacenter without Hyper-V (core installation)"},
        {40, " Server Standard without Hyper-V (core installation)"},
        {41, " Server Enterprise without Hyper-V (core installation)"},
        {47, " Starter N"},
        {66, " Starter E"},
        {67, " Home Basic E"},
        {68, " Home Premium E"},
        {70, " Enterprise E"},
        {71, " Ultimate E"},
        {101, " Home "},
    };
    for (const auto &[number, piece] : pieces)
        if (number == type)
            return QString::fromLatin1(piece);
    // An unlisted type still gives readable text: 48 becomes " UNKNOW_PRODUCT_TYPE[0x00000030]".
    // toUpper is there for the hex digits but also turns "0x" into "0X", which the last replace
    // puts back.
    return QStringLiteral(" %1[0x%2]")
        .arg(QStringLiteral("UNKNOW_PRODUCT_TYPE"))
        .arg(type, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

QString ArchitectureText(quint16 architecture)
{
    // These are the processor numbers Windows uses; GatherOSFacts maps the uname machine onto the
    // same ones. An unlisted number gives an empty string, while 0xFFFF has a text of its own.
    switch (architecture) {
    case 0:
        return QStringLiteral("32-bit");
    case 6:
        return QStringLiteral("Intel Itanium Processor Family (IPF)");
    case 9:
        return QStringLiteral("64-bit");
    case 0xFFFF:
        return QStringLiteral("Unknown architecture.");
    default:
        return QString();
    }
}

QString WindowsName(const TOSFacts &f)
{
    QString name;
    // "Windows " goes in front of the first piece.
    auto add = [&name](const QString &piece) {
        // An empty name marks the first piece, so the prefix is added once, however many pieces
        // follow.
        if (name.isEmpty())
            name = QStringLiteral("Windows ");
        name += piece;
    };
    // The datacenter bit is tested before the enterprise bit, so a mask with both, such as 0x0082,
    // is named " Datacenter Server".
    if (f.Major == 5 && f.Minor == 0) {
        add(QStringLiteral("2000"));
        if (f.Workstation)
            add(QStringLiteral(" Professional"));
        else if (f.SuiteMask & SuiteDatacenter)
            add(QStringLiteral(" Datacenter Server"));
        else if (f.SuiteMask & SuiteEnterprise)
            add(QStringLiteral(" Advanced Server"));
        else
            add(QStringLiteral(" Server"));
    } else if (f.Major == 5 && f.Minor == 1) {
        // Set whole, prefix included, so that add finds a name already there and only appends:
        // "Windows XP Home Edition" when the personal bit is set.
        name = QStringLiteral("Windows XP");
        add(f.SuiteMask & SuitePersonal ? QStringLiteral(" Home Edition") : QStringLiteral(" Professional"));
    } else if (f.Major == 5 && f.Minor == 2) {
        add(QStringLiteral("Server 2003"));
        if (!f.Workstation) {
            // The first matching bit decides, so the order of these tests is part of the result
            // when a mask has several bits set.
            if (f.SuiteMask & SuiteComputeServer)
                add(QStringLiteral(" Compute Cluster Edition"));
            else if (f.SuiteMask & SuiteDatacenter)
                add(QStringLiteral(" Datacenter Edition"));
            else if (f.SuiteMask & SuiteEnterprise)
                add(QStringLiteral(" Enterprise Edition"));
            else if (f.SuiteMask & SuiteBlade)
                add(QStringLiteral(" Web Edition"));
            else
                add(QStringLiteral(" Standard Edition"));
        }
    } else if (f.Major == 6) {
        switch (f.Minor) {
        case 0:
            add(f.Workstation ? QStringLiteral("Vista") : QStringLiteral("Server 2008"));
            break;
        case 1:
            add(f.Workstation ? QStringLiteral("7") : QStringLiteral("Server 2008 R2"));
            break;
        case 2:
            add(QStringLiteral("10"));
            break;
        default:
            break;
        }
        add(ProductTypePiece(f.ProductType));
    }
    return name;
}

} // namespace

TOSTable FormatOSTable(const TOSFacts &facts)
{
    TOSTable table;
    table.Maker = facts.Maker;
    // The suite bits and the product type count only for Windows; otherwise OwnName is taken as it
    // is.
    table.ProductName = facts.Windows ? WindowsName(facts) : facts.OwnName;
    table.ServicePack = facts.ServicePack.left(128);
    table.Major = QString::number(facts.Major);
    table.Minor = QString::number(facts.Minor);
    table.Build = QString::number(facts.Build);
    table.Architecture = ArchitectureText(facts.Architecture);
    return table;
}

TOSFacts GatherOSFacts()
{
    TOSFacts facts;
    // The record starts out as Windows, so this must be cleared or FormatOSTable would ignore
    // OwnName.
    facts.Windows = false;
    QFile release(QStringLiteral("/etc/os-release"));
    if (release.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Multiline mode lets ^ and $ match at each line of the file. The quotes are optional and
        // stay outside the capture: PRETTY_NAME="Example Linux 9" gives Example Linux 9.
        static const QRegularExpression pretty(QStringLiteral("^PRETTY_NAME=\"?([^\"\\n]*)\"?$"),
                                               QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = pretty.match(QString::fromUtf8(release.read(64 * 1024)));
        if (match.hasMatch())
            facts.OwnName = match.captured(1);
    }
    struct utsname system = {};
    // If uname fails, the numbers stay 0 and the architecture stays 0xFFFF.
    if (::uname(&system) == 0) {
        if (facts.OwnName.isEmpty())
            facts.OwnName = QString::fromLocal8Bit(system.sysname);
        // Release "6.8.0-45-generic" splits into 6, 8, 0, 45 and generic, and the first three are
        // used. A part that is absent or not a number becomes 0.
        const QStringList numbers =
            QString::fromLocal8Bit(system.release).split(QRegularExpression(QStringLiteral("[.-]")));
        facts.Major = numbers.value(0).toUInt();
        facts.Minor = numbers.value(1).toUInt();
        facts.Build = numbers.value(2).toUInt();
        const QString machine = QString::fromLocal8Bit(system.machine);
        // i386 to i686 count as 32-bit; a machine matching none of the tests becomes 0xFFFF.
        facts.Architecture = machine == QLatin1String("x86_64") || machine == QLatin1String("aarch64")       ? 9
                             : machine == QLatin1String("ia64")                                              ? 6
                             : machine.startsWith(QLatin1Char('i')) && machine.endsWith(QLatin1String("86")) ? 0
                                                                                                             : 0xFFFF;
    }
    return facts;
}

const TOSTable &OSTable()
{
    // Initialised by the first call, once even with several threads, so the returned reference
    // stays valid until the program ends.
    static const TOSTable table = FormatOSTable(GatherOSFacts());
    return table;
}

QString GetWindowsVersionText(const TOSTable &table)
{
    // All four values go in with one arg call, so a percent sign inside a value is not taken for a
    // placeholder. An empty service pack leaves its blank: "(Version 6.8 build 0 )".
    return table.Maker + table.ProductName + QStringLiteral("\r\n") +
           QStringLiteral("(Version %1.%2 build %3 %4)").arg(table.Major, table.Minor, table.Build, table.ServicePack);
}

QString GetWindowsVersionText()
{
    return GetWindowsVersionText(OSTable());
}
