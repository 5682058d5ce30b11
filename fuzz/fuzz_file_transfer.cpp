// Drives a file transfer module that receives into a temporary inbox with arbitrary messages from
// a peer. Each input line is one step: the first byte picks it, the rest are fields split at
// "|". Whatever arrives, no file may appear outside the inbox and a planted link's target stays
// as it was.

#include "FuzzSupport.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "tests/fakes/RecordingPortalClient.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// Runs a real module on real files, in a temporary folder that lasts for the whole process. For
// each input the inbox is emptied and the links are planted again, then a new module gets the
// peer's lines one by one through Step, which builds a message or calls the module or client
// directly. Once the module is gone, the folder tree and the target's content are compared with
// what was there before.
const QString Peer = QStringLiteral("peer");

QStringList Entries(const QString &root)
{
    QStringList entries;
    // Hidden and System bring in dot files and broken links. Links to folders are not followed, so
    // a file written through inbox/out is listed under outside, not under the inbox.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

// The line must not be empty, as its first byte is read unchecked. "pa/b.txt|10|7|x" becomes a
// putfile with path "a/b.txt", size 10, id 7 and "to" x. Exceptions from the module are not caught
// here or by the caller, so they end the run.
void Step(TRmtPFileTransfer &module, RecordingPortalClient &client, const QByteArray &line)
{
    const char op = line.at(0);
    const QList<QByteArray> f = line.mid(1).split('|');
    const auto text = [&](int i) { return QString::fromUtf8(f.value(i)); };
    // A missing field or one that is no number counts as 0; a minus sign is accepted, so sizes and
    // offsets can be negative.
    const auto number = [&](int i) { return f.value(i).toLongLong(); };
    TRmtFunctionInfo call;
    switch (op) {
    case 'p':
        call.FunctionName = QStringLiteral("putfile");
        call.SetInteger(QStringLiteral("id"), int(number(2)));
        call.SetText(QStringLiteral("path"), text(0));
        call.SetText(QStringLiteral("to"), text(3));
        call.SetLargeInt(QStringLiteral("size"), number(1));
        break;
    case 'f':
    case 'F':
        call.FunctionName = QStringLiteral("file");
        call.SetText(QStringLiteral("path"), text(0));
        call.SetText(QStringLiteral("file"), text(1));
        // Data and offset go together: without data the message has no "at" either.
        if (!f.value(2).isEmpty()) {
            call.SetString(QStringLiteral("data"), f.value(2));
            call.SetLargeInt(QStringLiteral("at"), number(3));
        }
        if (!f.value(4).isEmpty())
            call.SetText(QStringLiteral("to"), text(4));
        // Only the capital form carries "stop", so the input chooses which piece is the last, if
        // any.
        if (op == 'F') {
            call.SetInteger(QStringLiteral("fattr"), int(number(5)));
            call.SetBoolean(QStringLiteral("stop"), true);
        }
        break;
    case 'a':
        call.FunctionName = QStringLiteral("filecmd");
        call.SetString(QStringLiteral("c"), QByteArrayLiteral("abort"));
        call.SetText(QStringLiteral("file"), text(0));
        call.SetLargeInt(QStringLiteral("size"), number(1));
        break;
    case 'j':
        module.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Peer);
        return;
    case 'l':
        // The peer can go on sending after it has left, until a "j" line brings it back.
        module.HandleLeftUsersGroup(nullptr, QStringLiteral("file"), Peer);
        return;
    case 'c':
        // The input decides when a send cycle runs: between two pieces of a file, several times in
        // a row or never.
        client.DoSendCycle(nullptr);
        return;
    default: {
        // The rest of the line as a message's code.
        std::unique_ptr<TRmtValue> value;
        // Covers the parsing alone, so an error in handling the message is not mistaken for
        // unreadable code.
        try {
            value = TRmtValue::FromCode(line.mid(1));
        } catch (const std::exception &) {
            return;
        }
        if (value && value->GetType() == TRmtValueKind::FunctionCall)
            module.HandleDataReceived(nullptr, Peer, value->GetFunctionInfo());
        return;
    }
    }
    // Reached by the cases that filled in call; the others have returned. The module gets a
    // pointer to a local, valid only during this call.
    module.HandleDataReceived(nullptr, Peer, &call);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_file_transfer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir root;
    static const QString inbox = root.path() + QStringLiteral("/inbox");
    static const QString outside = root.path() + QStringLiteral("/outside");
    static const QString target = root.path() + QStringLiteral("/target");
    // Runs once per process, after the paths it uses are set. The file is closed when the lambda
    // returns, so its six bytes are on disk before the first input.
    static const bool made = [] {
        QDir().mkpath(inbox);
        QDir().mkpath(outside);
        QFile file(target);
        return file.open(QIODevice::WriteOnly) && file.write("target") == 6;
    }();
    FUZZ_CHECK(made);
    // A link to a folder outside and one to a file outside, planted anew for every input.
    QDir(inbox).removeRecursively();
    // The old inbox has to go first, because symlink fails on a name that exists.
    QDir().mkpath(inbox);
    // A relative link is resolved from the folder that holds it, so inbox/out leads to the outside
    // folder next to the inbox.
    FUZZ_CHECK(::symlink("../outside", QFile::encodeName(inbox + QStringLiteral("/out")).constData()) == 0);
    FUZZ_CHECK(::symlink("../target", QFile::encodeName(inbox + QStringLiteral("/t")).constData()) == 0);
    {
        // The inner block destroys the module and then the client before the checks, so anything
        // written on the way out is seen too.
        RecordingPortalClient client(QStringLiteral("me"));
        TRmtPFileTransfer module;
        // Everyone is let in, so this callback turns no message away before its paths are handled.
        module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        module.FileInboxPath = inbox;
        module.SetClient(&client);
        // The peer is a member from the start; an input needs no "j" line to get its files
        // handled.
        module.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Peer);
        const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QByteArray &line : input.split('\n')) {
            if (!line.isEmpty())
                Step(module, client, line);
        }
    }
    FUZZ_CHECK(Entries(outside).isEmpty());
    // The slash matters: without it a sibling such as "inbox2" would pass as part of the inbox.
    for (const QString &entry : Entries(root.path()))
        FUZZ_CHECK(entry.startsWith(inbox + QLatin1Char('/')) || entry == inbox || entry == outside || entry == target);
    QFile file(target);
    // Opening fails if the target was removed, and the comparison fails if it was cut, extended or
    // overwritten through the link.
    FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == "target");
    return 0;
}
