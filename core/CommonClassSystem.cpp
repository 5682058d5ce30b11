/*
 * Collects facts about the machine, its user, network and printers from Qt, POSIX calls and the
 * text files under /proc. Two helpers parse /proc/meminfo and /proc/cpuinfo into maps of names and
 * values, from which GetMemoryStatus and GetCPUInfo pick their fields. GetSystemInfoToString calls
 * many of the other methods and joins their answers into one report. A /proc file that cannot be
 * opened yields zeros or false, not an exception.
 */
#include "core/CommonClass.h"

#include "core/AppInfo.h"

#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkInterface>
#include <QPrinterInfo>
#include <QSysInfo>
#include <QTextStream>

#include <cerrno>
#include <map>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// /proc/meminfo values in bytes, keyed by their names.
std::map<QString, quint64> readMeminfo()
{
    std::map<QString, quint64> values;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Also skips the empty piece that split leaves after the last line feed.
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // The padding between name and number varies, so it is collapsed first: "MemTotal:   2048
        // kB" becomes the parts "2048" and "kB" and is stored as 2097152 bytes.
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            continue;
        // Lines without a unit, such as the huge page counts, are plain numbers and must not be
        // scaled; value(1) gives an empty array for them.
        const bool kb = parts.value(1) == "kB";
        values[QString::fromLatin1(line.left(colon))] = kb ? value * 1024 : value;
    }
    return values;
}

// One map of "key: value" lines per processor of /proc/cpuinfo.
QList<std::map<QString, QString>> readCpuinfo()
{
    QList<std::map<QString, QString>> cpus;
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return cpus;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::map<QString, QString> current;
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        // A line without a colon, normally the blank one between processors, closes the current
        // block. The emptiness test keeps repeated blank lines from adding empty processors.
        if (colon < 0) {
            if (!current.empty())
                cpus.append(current);
            current.clear();
            continue;
        }
        current[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
    }
    // The last block has no blank line after it when the text ends early, so it is added here.
    if (!current.empty())
        cpus.append(current);
    // Some architectures end /proc/cpuinfo with a block that describes no processor.
    cpus.removeIf([](const std::map<QString, QString> &cpu) { return !cpu.count(QStringLiteral("processor")); });
    return cpus;
}

} // namespace

bool TCommonClass::IsWin2000OrLater()
{
    return Win2000OrLater;
}

bool TCommonClass::IsVistaOrLater()
{
    return VistaOrLater;
}

// One interface that is up, running and not loopback is enough; no host is contacted, so this says
// nothing about reaching the internet.
bool TCommonClass::IsNetworkPresent()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

bool TCommonClass::IsWinsockReady()
{
    // Creating the socket is the whole test; it is neither bound nor connected, and is closed at
    // once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only a missing protocol family means sockets cannot work; running out of descriptors passes.
    return errno != EAFNOSUPPORT && errno != EPROTONOSUPPORT && errno != EINVAL;
}

bool TCommonClass::IsNetworkAvailable()
{
    return IsNetworkPresent() && IsWinsockReady();
}

QString TCommonClass::GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

QString TCommonClass::GetLoginUserName()
{
    passwd entry{};
    passwd *result = nullptr;
    char buffer[4096];
    // The strings of the entry live in the local buffer, so the name is copied into a QString
    // before returning. An unknown user gives a return of 0 with a null result, which is why both
    // are tested; an entry too large for the buffer also ends as an empty name.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &result) != 0 || !result)
        return {};
    return QString::fromLocal8Bit(result->pw_name);
}

QString TCommonClass::GetSystemLanguageName()
{
    const QLocale locale = QLocale::system();
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (") +
           QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
}

QString TCommonClass::GetSystemLanguageAbbr()
{
    // Gives the three-letter code in capitals, for example KOR for Korean.
    return QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part2).toUpper();
}

int TCommonClass::GetSystemDefaultLangID()
{
    // Language ids of the locales the messenger is used with; 0 for the others.
    struct Entry
    {
        QLocale::Language language;
        QLocale::Territory territory;
        int id;
    };
    static const Entry table[] = {
        {QLocale::Korean, QLocale::SouthKorea, 0x0412},     {QLocale::English, QLocale::UnitedStates, 0x0409},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::Japanese, QLocale::Japan, 0x0411},
        {QLocale::Chinese, QLocale::China, 0x0804},         {QLocale::Chinese, QLocale::Taiwan, 0x0404},
        {QLocale::German, QLocale::Germany, 0x0407},        {QLocale::French, QLocale::France, 0x040C},
    };
    const QLocale locale = QLocale::system();
    for (const Entry &e : table) {
        // Language and territory must both match: English in Canada finds no row and gives 0, not
        // the id of another English locale.
        if (e.language == locale.language() && e.territory == locale.territory())
            return e.id;
    }
    return 0;
}

// Appends without clearing, so addresses already in the list stay. IPv6 and loopback addresses are
// left out.
void TCommonClass::GetLocalIPList(QStringList &list)
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            list.append(a.toString());
    }
}

void TCommonClass::GetMemoryStatus(TMemoryStatus &status)
{
    // Resetting first means that an unreadable /proc/meminfo cannot leave values from an earlier
    // call behind.
    status = TMemoryStatus();
    const auto info = readMeminfo();
    auto value = [&](const char *key) {
        const auto it = info.find(QString::fromLatin1(key));
        return it == info.end() ? quint64(0) : it->second;
    };
    status.TotalPhys = value("MemTotal");
    // Older kernels do not report MemAvailable. MemFree stands in for it, though it leaves out
    // cache the kernel could reclaim and so usually reads lower.
    status.AvailPhys = info.count(QStringLiteral("MemAvailable")) ? value("MemAvailable") : value("MemFree");
    // The page file figures count memory and swap together: 8 GiB of memory with 2 GiB of swap
    // gives a total of 10 GiB.
    status.TotalPageFile = status.TotalPhys + value("SwapTotal");
    status.AvailPageFile = status.AvailPhys + value("SwapFree");
    status.TotalVirtual = value("VmallocTotal");
    // The values are unsigned, so the comparison keeps the subtraction from wrapping to a huge
    // number.
    status.AvailVirtual = status.TotalVirtual > value("VmallocUsed") ? status.TotalVirtual - value("VmallocUsed") : 0;
    // With 16 GiB in total and 4 GiB available the load is 100 - 25 = 75. The division drops the
    // fraction of the available share, so the load rounds up. The test avoids dividing by zero
    // when nothing was read.
    if (status.TotalPhys > 0)
        status.MemoryLoad = int(100 - (status.AvailPhys * 100) / status.TotalPhys);
}

// Parses /proc/cpuinfo again on each call. An index out of range returns false and leaves the
// outputs alone, which lets callers count up from 0 until it fails.
bool TCommonClass::GetCPUInfo(int index, QString &name, QString &identifier, QString &vendor)
{
    const auto cpus = readCpuinfo();
    if (index < 0 || index >= cpus.size())
        return false;
    const auto &cpu = cpus.at(index);
    auto field = [&](const char *key) {
        const auto it = cpu.find(QString::fromLatin1(key));
        return it == cpu.end() ? QString() : it->second;
    };
    name = field("model name");
    vendor = field("vendor_id");
    identifier = QSysInfo::currentCpuArchitecture();
    // Processors that report no family keep the bare architecture name; others get text such as
    // "x86_64 Family 6 Model 158 Stepping 10".
    if (!field("cpu family").isEmpty()) {
        identifier += QStringLiteral(" Family %1 Model %2 Stepping %3")
                          .arg(field("cpu family"), field("model"), field("stepping"));
    }
    return true;
}

int TCommonClass::GetPrinterCount()
{
    return int(QPrinterInfo::availablePrinterNames().size());
}

bool TCommonClass::HasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinterName().isEmpty();
}

QString TCommonClass::GetOSDescription()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QLatin1Char(')');
}

QString TCommonClass::GetSystemInfoToString()
{
    QStringList ips;
    GetLocalIPList(ips);
    TMemoryStatus memory;
    GetMemoryStatus(memory);
    QStringList cpus;
    QString name, identifier, vendor;
    // The false return past the last processor ends this loop.
    for (int i = 0; GetCPUInfo(i, name, identifier, vendor); ++i)
        cpus.append(name.trimmed() + QLatin1Char(',') + identifier.trimmed() + QLatin1Char(',') + vendor.trimmed());

    QStringList lines;
    // Memory is given in bytes. In the CPU line commas separate the fields of one processor, and
    // character 0x14 separates the processors.
    lines << QStringLiteral("ComputerName: ") + GetLocalComputerName()
          << QStringLiteral("CurrentUserName: ") + GetLoginUserName()
          << QStringLiteral("CurrentLocale: ") + GetSystemLanguageName()
          << QStringLiteral("SystemDefaultLangID: ") + QString::number(GetSystemDefaultLangID())
          << QStringLiteral("GetSystemDefaultLang: ") + GetSystemLanguageAbbr()
          << QStringLiteral("OS: ") + GetOSDescription() << QStringLiteral("IP: ") + ips.join(QLatin1Char(' '))
          << QStringLiteral("IEVersion: ") + GetIEVersion()
          << QStringLiteral("Memory: ") + QString::number(memory.TotalPhys)
          << QStringLiteral("CPU:") + cpus.join(QChar(0x14));
    return lines.join(QStringLiteral("\r\n"));
}
