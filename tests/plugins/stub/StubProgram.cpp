// A stand-in for the outside programs the plug-ins start. It plays the program its file is named
// after (copied as OrlinHost, OrlinViewer, Vurn or Memvo): that program's window class, its
// mutex where it has one. Beside itself it reads "<name>.conf" (delay=ms before the window and
// mutex appear, life=ms until it leaves by itself, logout=0 to ignore the log-out message, guard=0
// to leave its path readable) and
// writes "<name>.args" (its arguments, one a line) and "<name>.log" (what it received).
#include "platform/Messages.h"
#include "platform/Programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>

namespace {

struct Role
{
    const char *Name, *Class, *Caption, *Mutex;
};

const Role Roles[] = {
    {"OrlinHost", "THostMainForm", "OrlinHost", nullptr},
    {"OrlinViewer", "TControlMainForm", "OrlinViewer", nullptr},
    {"Vurn", "TfrmVurnMain", "Vurn", "ORLIN-VURN"},
    {"Memvo", "TFrm_Orlin_Memvo", "Tavin군 메신저 - 메모장", "ORLIN-MEMVO"},
};

QString Base;

void Append(const QString &suffix, const QByteArray &line)
{
    QFile file(Base + suffix);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

class LogoutTarget : public QObject
{
public:
    bool Leave = true;
    bool event(QEvent *event) override
    {
        if (event->type() != platform::WindowMessageEvent::type())
            return QObject::event(event);
        const auto *message = static_cast<platform::WindowMessageEvent *>(event);
        Append(QStringLiteral(".log"), QByteArray::number(message->Msg));
        if (message->Msg == 2028 && Leave)
            QCoreApplication::quit();
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QFileInfo self(QCoreApplication::applicationFilePath());
    Base = self.absoluteFilePath();
    QByteArray arguments;
    for (const QString &argument : app.arguments().mid(1))
        arguments += argument.toUtf8() + '\n';
    QFile argsFile(Base + QStringLiteral(".args"));
    if (argsFile.open(QIODevice::WriteOnly))
        argsFile.write(arguments);
    argsFile.close();

    const Role *role = nullptr;
    for (const Role &candidate : Roles)
        if (self.fileName() == QLatin1String(candidate.Name))
            role = &candidate;
    if (!role)
        return 2;

    int delay = 0, life = -1;
    bool guard = true;
    LogoutTarget target;
    QFile conf(Base + QStringLiteral(".conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray &line : conf.readAll().split('\n')) {
            const QList<QByteArray> pair = line.trimmed().split('=');
            if (pair.size() != 2)
                continue;
            if (pair[0] == "delay")
                delay = pair[1].toInt();
            else if (pair[0] == "life")
                life = pair[1].toInt();
            else if (pair[0] == "guard")
                guard = pair[1] != "0";
            else if (pair[0] == "logout")
                target.Leave = pair[1] != "0";
        }

    // Like the real programs: no core dump, which also hides the program's path from others.
    if (guard)
        platform::forbidCoreDumps();

    std::unique_ptr<platform::NamedMutex> mutex;
    std::unique_ptr<platform::ProgramWindow> window;
    QTimer::singleShot(delay, [&] {
        if (role->Mutex)
            mutex = std::make_unique<platform::NamedMutex>(QLatin1String(role->Mutex));
        window = std::make_unique<platform::ProgramWindow>(QLatin1String(role->Class), QString::fromUtf8(role->Caption),
                                                           &target);
        window->acceptPostedMessage(2028);
        window->setCopyDataHandler([](quint32 dwData, const QByteArray &data) {
            Append(QStringLiteral(".log"),
                   QByteArray::number(dwData) + ' ' + QByteArray::number(data.size()) + ' ' + data.toHex());
            return qintptr(10);
        });
        Append(QStringLiteral(".log"), "up");
    });
    if (life >= 0)
        QTimer::singleShot(delay + life, &app, &QCoreApplication::quit);
    const int result = app.exec();
    window.reset();
    mutex.reset();
    return result;
}
