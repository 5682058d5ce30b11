#include "core/ProgramApplication.h"

#include "core/SiteSettings.h"
#include "core/WorkArea.h"
#include "platform/TerminateSignals.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>

TProgramApplication::TProgramApplication(int &argc, char **argv, platform::SessionBusCheck &busCheck)
    : QApplication(argc, argv)
    , FSessionBus(busCheck.settle())
{
    platform::installTerminateSignals();
    InstallQtKoreanTexts();
    WorkArea::KeepEveryWindowInside();
    // The windows were drawn for a desktop with the Korean system fonts. Where those are missing
    // they are the installed Korean UI fonts, found by name at once: otherwise the configuration
    // gives a Latin face first and then searches the fallbacks for one with Hangul.
    for (const QString &family :
         {QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("돋움"), QStringLiteral("Dotum")})
        QFont::insertSubstitutions(family, {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR")});
}

QTranslator *TProgramApplication::InstallQtKoreanTexts()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

bool TProgramApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    if (OnException)
        OnException(message);
    return false;
}

QString TProgramApplication::SiteSettingsPath()
{
    return qEnvironmentVariableIsSet("ORLIN_SITE_SETTINGS") ? qEnvironmentVariable("ORLIN_SITE_SETTINGS")
                                                            : SiteSettings::defaultPath();
}

const SiteSettings *TProgramApplication::LoadSiteSettings(const char *programName,
                                                          std::initializer_list<const char *> required)
{
    const QString path = SiteSettingsPath();
    try {
        const SiteSettings &site = SiteSettings::loadProcessSettings(path);
        site.require(required);
        return &site;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        std::fflush(stderr);
        // The person who started it from a menu sees no terminal. A terminate signal closes the
        // box as it leaves every event loop.
        if (!platform::terminateRequested()) {
            QMessageBox box(QMessageBox::Critical, QString::fromLatin1(programName),
                            QStringLiteral("설정 파일이 올바르지 않아 프로그램을 시작할 수 없습니다.\n\n%1")
                                .arg(QString::fromLocal8Bit(e.what())),
                            QMessageBox::Ok);
            box.exec();
        }
        return nullptr;
    }
}

QStringList TProgramApplication::CommandLine() const
{
    QStringList commandLine = arguments();
    if (!commandLine.isEmpty())
        commandLine[0] = QCoreApplication::applicationFilePath();
    return commandLine;
}
