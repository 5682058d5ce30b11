#pragma once
// The organisation files for other windows (the recipient picker, the chart widget, the list
// editor): each asking window gets its own pair of fetches, kept as its children, and the
// shared loader's download, check and parse with that window's lists.

#include "protocol/MainWindowServices.h"
#include "transfer/TeamChartLoader.h"

#include <QList>
#include <QPointer>

class TTeamChartRequests
{
public:
    using TTeamFileDone = MainWindowServices::TTeamFileDone;

    explicit TTeamChartRequests(TTeamChartLoader &loader);
    ~TTeamChartRequests();

    // done gets the downloaded file's name and size, or an error text; a file that is not
    // offered has been told to the person already and reports MissingError. The file's bytes stay
    // with the fetch that FetchFor(name) gives, until it is parsed.
    bool StartGet(TeamChartFiles::TKind kind, QObject *requester, const QString &orgCode, TTeamFileDone done);
    bool Check(TeamChartFiles::TKind kind, const QString &fileName, qint64 size);
    void OnError(TeamChartFiles::TKind kind, const QString &error);
    // The fetch whose file is named so (one holding its bytes first); an empty one for none.
    TTeamFileFetch &FetchFor(const QString &fileName);
    static const QString MissingError;

private:
    TTeamFileFetch *FetchOf(TeamChartFiles::TKind kind, QObject *requester);

    TTeamChartLoader &FLoader;
    QList<QPointer<TTeamFileFetch>> FFetches;
    // Stands in for a file no fetch of ours names: its check fails as a wrong name.
    TTeamFileFetch *FNoFetch;
};
