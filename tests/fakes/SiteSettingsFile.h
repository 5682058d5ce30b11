#pragma once
// A settings file as a person edits it: the shipped orlin.conf with one entry changed, added or
// removed, written into a folder of the test. Knows the line the entry stands on.

#include "core/SiteSettings.h"
#include "fakes/ProgramProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <optional>

struct SiteSettingsFile
{
    // value: the entry's new text (appended when the file lacks it); none: the entry removed.
    SiteSettingsFile(const QString &folder, const QByteArray &name, std::optional<QByteArray> value)
        : path(QDir(folder).filePath(QStringLiteral("orlin.conf")))
    {
        QFile shipped(SiteSettings::defaultPath());
        QList<QByteArray> lines;
        if (shipped.open(QIODevice::ReadOnly))
            lines = shipped.readAll().split('\n');
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(name + '='))
                at = i;
        }
        if (!value) {
            if (at >= 0)
                lines.removeAt(at);
        } else if (at >= 0) {
            lines[at] = name + '=' + *value;
        } else {
            at = lines.size();
            lines.append(name + '=' + *value);
        }
        line = int(at) + 1;
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(lines.join('\n')) >= 0 && file.flush();
    }

    // What a program says of it: "<path>:<line>: <name> must be" or "<path>: <name> is missing".
    QByteArray BadValueText(const QByteArray &name) const
    {
        return path.toUtf8() + ':' + QByteArray::number(line) + ": " + name + " must be";
    }
    QByteArray MissingText(const QByteArray &name) const { return path.toUtf8() + ": " + name + " is missing"; }

    QString path;
    int line = 0;
    bool written = false;
};

// A program with windows started on a bad file: it names the file and the line (or the missing
// entry) on its standard error and waits in its box; a TERM stands in for the box's button, and
// the program ends with exit code 1, never by a signal or an abort. Empty when so, else what failed.
inline std::string NamesTheBadFileInItsBox(ProgramProcess &program, const QByteArray &text)
{
    if (!WaitUntil([&] { return program.Output().contains(text) || !program.Running(); }, 60000))
        return "no word of the file: " + program.Output().toStdString();
    if (!program.Output().contains(text) || !program.Running())
        return "ended without its box: " + program.Output().toStdString();
    // Still there a moment later: the box waits for the person.
    Serve(300);
    if (!program.Running())
        return "the box did not wait: " + program.Output().toStdString();
    if (!program.EndsOn(SIGTERM, 20000) || program.ExitCode() != 1)
        return "ended otherwise: " + program.Output().toStdString();
    return {};
}
