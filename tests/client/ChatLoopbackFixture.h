#pragma once
// A signed-in main window with the program's conversation windows against the test service's session and
// message servers on a loopback address of the test's own.
#include "LoginRoadFixture.h"
#include "conversations/Conversations.h"
#include "conversations/uDialogFrm.h"
#include "testserver/MessageServer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class ChatLoopbackFixture : public LoginRoadFixture
{
protected:
    explicit ChatLoopbackFixture(const QString &address)
        : LoginRoadFixture(address)
    {}

    // Starts the message server and creates the window with the conversations; questions are
    // answered yes. The caller signs in (SignIn) after setting its own hooks.
    void StartWindow()
    {
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        service->SetWaitingNotes(
            [this](const QString &uid, const QByteArray &kind) { return messageServer->WaitingNotes(uid, kind); });
        CreateProgram();
    }
    // The program's window with its own conversation windows; their questions are answered yes.
    void CreateProgram()
    {
        Create();
        window->recordOpeners = false;
        Windows().Context().Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
    }
    void SignIn(const QString &login)
    {
        TypeLogin(login, QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    }
    // StartWindow, the boxes the windows show kept in boxes, and login signed in.
    void StartAndSignIn(const QString &login)
    {
        StartWindow();
        if (::testing::Test::HasFatalFailure())
            return;
        Windows().Context().Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        SignIn(login);
    }
    static void CloseChats()
    {
        for (TFrm_Dialog *d : std::vector<TFrm_Dialog *>(TFrm_Dialog::Dialogs()))
            delete d;
    }
    // After the test's own clients are gone.
    void TearDown() override
    {
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }

    // The program's conversation windows.
    TConversations &Windows() { return program->Conversations; }
    std::unique_ptr<testserver::MessageServer> messageServer;
    QStringList boxes; // what the windows told, after StartAndSignIn
};
