/*
 * Gives message box tests a logged-on store and the steps to fill and drive it. A test stores
 * records through Receive and Send, calls Open, moves with ChooseBox and Select, then reads the
 * rows through Column or the model. Loading is asynchronous, so Open and ChooseBox end in
 * WaitLoaded, which runs the event loop until the box reports that it is done. The store must be
 * logged on before anything is saved, which SetUp and FreshStore see to.
 */
#pragma once
// The message box over a real history store on a temporary folder, with helpers that store
// notes as the note windows do (their stored frames written so the previews can read them) and
// wait for the box's worker to deliver.

#include "MessageBoxFixture.h"
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"
#include "protocol/uMsgPacketInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

class MessageBoxWindowFixture : public MessageBoxFixture
{
protected:
    void SetUp() override
    {
        MessageBoxFixture::SetUp();
        history.SetNoteAutoSave([] { return 1; });
        history.Logon();
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // with a closed store.
        ASSERT_TRUE(history.IsOpen());
    }
    void TearDown() override
    {
        // The base class cleans up first, while the store is still open.
        MessageBoxFixture::TearDown();
        history.Logout();
    }

    // Closes the box and starts over with an empty store.
    void FreshStore()
    {
        // Loops over a copy, as deleting a form may change the list itself.
        for (TFormBase *form : std::vector<TFormBase *>(TFormBase::FormList()))
            delete form;
        history.Logout();
        // The store is closed before its folder goes. removeRecursively takes the folder itself
        // too, hence the mkpath. Of the services only Calls is reset below; OpenFormIndex, for
        // one, keeps its value.
        QDir(data.path()).removeRecursively();
        QDir().mkpath(data.path());
        services->Calls.clear();
        history.Logon();
    }

    // A stored MES frame: header lines as given, a blank line and the body (cipher: Base64 only).
    static QByteArray Frame(const char *sender, const char *session, const char *unique, const QByteArray &header,
                            const QByteArray &body = "본문")
    {
        TMsgPacket packet;
        packet.MessageKind = "1";
        packet.UniqueCode = unique;
        packet.SessionCode = session;
        packet.SenderID = sender;
        packet.SenderName = "S";
        packet.CipherType = 0;
        // The separator is added here, so pass the header without a line break at its end.
        const QByteArray text = header + "\r\n\r\n" + body;
        return TMsgPacketBase::MakeFrame(packet, 0, 1, 0, text.toBase64());
    }

    // A time within the box's default period: minutes before now.
    static QString Recent(int minutes)
    {
        // A larger number is older: at 14:30:00, Recent(60) gives 13:30:00 of the same day.
        return QDateTime::currentDateTime().addSecs(-60 * minutes).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    struct Note
    {
        const char *sender = "org.kim";
        QString senderName = QStringLiteral("김");
        const char *session = "S1";
        const char *unique = "U1";
        // Worked out anew for each Note and stored beside the frame; it is independent of the
        // fixed Date in header.
        QString date = Recent(60);
        const char *options = "F:0,V:0,U:0";
        QByteArray header = "RecvID: %20org.me\r\nRecvName: %20me\r\nTitle: t\r\nDate: 2024-03-05%2010:00:00";
        QString title = QStringLiteral("제목");
    };

    bool Receive(const Note &n)
    {
        TMsgPacketData data;
        data.SenderID = n.sender;
        data.SessionCode = n.session;
        data.UniqueCode = n.unique;
        data.Packet = Frame(n.sender, n.session, n.unique, n.header);
        return history.SaveInRecvMSG(data, {{QStringLiteral("org.me"), QStringLiteral("me"), QStringLiteral("R")}},
                                     n.title, n.date, n.senderName, QString::fromLatin1(n.options),
                                     QStringLiteral("본문"));
    }
    // Does not use senderName: the sender's stored name is the same for each sent note.
    bool Send(const Note &n, const TRcvUserInfoList &recipients)
    {
        TMsgPacketSend send("1", "", n.unique, n.session, n.sender, "me", "", QString(), QDateTime(), 0);
        send.Frame = Frame(n.sender, n.session, n.unique, n.header);
        send.Text = n.header + "\r\n\r\nbody";
        return history.SaveInSendMSG(send, recipients, n.title, n.date, QStringLiteral("나"),
                                     QString::fromLatin1(n.options), QStringLiteral("본문"));
    }

    TFrm_History *Open()
    {
        history.ShowHistoryForm(Context());
        auto *form = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
        if (form)
            WaitLoaded(form);
        return form;
    }
    static void WaitLoaded(TFrm_History *form)
    {
        QElapsedTimer timer;
        timer.start();
        QApplication::processEvents();
        // Gives up after ten seconds without an error, so the caller's own checks have to notice
        // missing rows.
        while (form->Loading() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }
    static void ChooseBox(TFrm_History *form, int box)
    {
        // A code that no item carries leaves the current box as it was.
        for (QTreeWidgetItemIterator it(form->TV_StorageMenu); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == box)
                form->TV_StorageMenu->setCurrentItem(*it);
        WaitLoaded(form);
    }
    static QStringList Column(TFrm_History *form, int column)
    {
        QStringList texts;
        for (int row = 0; row < form->NoteModel()->Count(); ++row)
            texts << form->NoteModel()->Text(row, column);
        return texts;
    }
    static void Select(QTreeView *list, int row)
    {
        // Changes the selection but not the current index.
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Declared before history, so the folder exists when the store's paths are built and is
    // removed only after the store is destroyed.
    QTemporaryDir data;
    TDmHistory history{[] { return QStringLiteral("org.me"); },
                       {data.path() + QStringLiteral("/"), data.path() + QStringLiteral("/")}};
};
