/*
 * Runs organisation file downloads for individual windows over one shared loader. StartGet finds
 * or makes the window's fetch, points its callbacks at the caller's single done function and
 * starts the loader; Check later finds that fetch again by file name. FFetches only watches the
 * fetches, which their windows own, while FNoFetch belongs to this object and serves when no fetch
 * matches.
 */
#include "client/TeamChartRequests.h"

using TeamChartFiles::TKind;

const QString TTeamChartRequests::MissingError = QStringLiteral("file not offered");

TTeamChartRequests::TTeamChartRequests(TTeamChartLoader &loader)
    : FLoader(loader)
    , FNoFetch(new TTeamFileFetch(QStringLiteral("HTTPGet_None")))
{}

TTeamChartRequests::~TTeamChartRequests()
{
    delete FNoFetch;
}

TTeamFileFetch *TTeamChartRequests::FetchOf(TKind kind, QObject *requester)
{
    // The object name is the lookup key, so a window has one reusable fetch per kind.
    const QString name =
        kind == TKind::Class ? QStringLiteral("HTTPGet_TeamClass") : QStringLiteral("HTTPGet_TeamMember");
    if (auto *fetch = requester->findChild<TTeamFileFetch *>(name, Qt::FindDirectChildrenOnly))
        return fetch;
    auto *fetch = new TTeamFileFetch(name, requester); // goes with the window
    // Drops entries whose fetch died with its window.
    FFetches.removeAll(nullptr);
    FFetches << fetch;
    return fetch;
}

bool TTeamChartRequests::StartGet(TKind kind, QObject *requester, const QString &orgCode, TTeamFileDone done)
{
    if (!requester || !done)
        return false;
    TTeamFileFetch *fetch = FetchOf(kind, requester);
    // A repeated request reuses this fetch, so the earlier one is cancelled before its callbacks
    // are replaced.
    fetch->Cancel();
    fetch->OnDoneFile = [done](const QString &name, qint64 size) {
        done(name, size, QString());
    };
    fetch->OnError = [done](const QString &error) {
        // An empty error text marks success, so a failure without text gets one here.
        done(QString(), 0, error.isEmpty() ? QStringLiteral("download failed") : error);
    };
    fetch->OnMissing = [done](const QString &) {
        done(QString(), 0, MissingError);
    };
    return kind == TKind::Class ? FLoader.StartGetTeamClass(*fetch, orgCode, false)
                                : FLoader.StartGetTeamMember(*fetch, orgCode, false);
}

TTeamFileFetch &TTeamChartRequests::FetchFor(const QString &fileName)
{
    // Two windows may fetch the same organisation's file; the one whose bytes are in is meant.
    TTeamFileFetch *named = FNoFetch;
    for (const QPointer<TTeamFileFetch> &fetch : FFetches) {
        if (!fetch || fileName.isEmpty() || fetch->FileName != fileName)
            continue;
        if (!fetch->Body.isEmpty())
            return *fetch;
        // Keeps the first match without bytes as the fallback.
        if (named == FNoFetch)
            named = fetch.data();
    }
    return *named;
}

bool TTeamChartRequests::Check(TKind kind, const QString &fileName, qint64 size)
{
    TTeamFileFetch &fetch = FetchFor(fileName);
    return kind == TKind::Class ? FLoader.CheckTeamClassFile(fetch, fileName, size)
                                : FLoader.CheckTeamMemberFile(fetch, fileName, size);
}

void TTeamChartRequests::OnError(TKind kind, const QString &error)
{
    if (error == MissingError)
        return; // said when the file turned out missing
    // An error brings no file name to search by, so the loader gets the empty fetch.
    if (kind == TKind::Class)
        FLoader.OnTeamClassError(*FNoFetch);
    else
        FLoader.OnTeamMemberError(*FNoFetch);
}
