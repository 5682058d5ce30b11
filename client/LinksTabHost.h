#pragma once
// What the links tab asks of the main window: the link store, the link requests, message boxes,
// the browser, programs, file-type icons and the link dialogs.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>

class TLinkInfo;

class LinksTabHost
{
public:
    virtual ~LinksTabHost() = default;

    // The user's link store; null while there is none.
    virtual TLinkInfo *Links() = 0;
    virtual bool LinksPageShown() = 0;
    virtual void SendLGL(int start, quint8 linkType) = 0;
    virtual void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                         const QByteArray &kind) = 0;
    virtual void SendLUD(quint8 linkType, const QByteArray &entryId, const QByteArray &groupId,
                         const QByteArray &kind) = 0;
    // Questions answer true for Yes; both carry the program's caption.
    virtual bool AskQuestion(const QString &text) = 0;
    virtual void ShowNotice(const QString &text) = 0;
    virtual void OpenWebPage(const QString &url) = 0;
    virtual bool StartProgram(const QString &program, const QStringList &arguments) = 0;
    // A file in the program the desktop opens its kind with.
    virtual bool OpenFile(const QString &path) = 0;
    virtual QIcon FileTypeIcon(const QString &path) = 0;
    virtual void ShowAddLinkGroup(quint8 linkType) = 0;
    virtual void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType) = 0;
    virtual void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                                    const QByteArray &entryId, const QByteArray &groupId, quint8 linkType) = 0;
};
