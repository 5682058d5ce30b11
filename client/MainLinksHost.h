/*
 * Declares the adapter that puts the main window behind the LinksTabHost interface, so code
 * written against that interface can use the window without knowing its class.
 */
#pragma once
// The main window as the links tab sees it.

#include "client/LinksTabHost.h"

// A declaration is enough, as only a reference is held here; the .cpp file includes the full
// class.
class TFrm_Main_Orlin;

class TMainLinksHost final : public LinksTabHost
{
public:
    explicit TMainLinksHost(TFrm_Main_Orlin &window)
        : FWindow(window)
    {}

    TLinkInfo *Links() override;
    bool LinksPageShown() override;
    void SendLGL(int start, quint8 linkType) override;
    void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                 const QByteArray &kind) override;
    void SendLUD(quint8 linkType, const QByteArray &entryId, const QByteArray &groupId,
                 const QByteArray &kind) override;
    bool AskQuestion(const QString &text) override;
    void ShowNotice(const QString &text) override;
    void OpenWebPage(const QString &url) override;
    bool StartProgram(const QString &program, const QStringList &arguments) override;
    bool OpenFile(const QString &path) override;
    QIcon FileTypeIcon(const QString &path) override;
    void ShowAddLinkGroup(quint8 linkType) override;
    void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType) override;
    void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                            const QByteArray &entryId, const QByteArray &groupId, quint8 linkType) override;

private:
    // Not owned. The reference is bound once in the constructor and cannot be changed, so the
    // window has to outlive this object.
    TFrm_Main_Orlin &FWindow;
};
