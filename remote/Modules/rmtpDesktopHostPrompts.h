#pragma once
// What the desktop host asks and tells the person at this desktop: a notice from a viewer and the
// question whether a viewer may see this desktop. Neither blocks: the notice is one notification
// window whose text each new notice replaces, the question is one box per asking user
// that refuses by itself when nobody answers in time. Callable from any thread; the boxes live on
// the thread of this object (the main thread).

#include "remote/Modules/formRemoteNotification.h"
#include "remote/Modules/rmtpDesktopHost.h"

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class TRmtPDesktopHostPrompts : public QObject
{
    Q_OBJECT
public:
    static constexpr int AccessQuestionTimeoutMs = 10000;

    explicit TRmtPDesktopHostPrompts(QWidget *owner = nullptr);
    ~TRmtPDesktopHostPrompts() override;

    // Points the host's notice and question at these boxes.
    void Bind(TRmtPDesktopHostServices &services);

    void ShowNotice(const QString &text);
    // The answer comes on this object's thread: true only for "Yes"; a box left alone for
    // QuestionTimeoutMs, or closed, refuses. A user already being asked is not asked twice: the
    // open box answers both requests.
    void AskAccess(const QString &user, TRmtPDesktopHostServices::AccessAnswer answer);
    int QuestionTimeoutMs = AccessQuestionTimeoutMs;

    // The boxes while shown (tests find and press their buttons).
    TformRemoteNotification *Notice() const { return FNotice; }
    QMessageBox *Question(const QString &user) const { return FQuestions.value(user).Box; }

private:
    void ShowNoticeHere(const QString &text);
    void AskHere(const QString &user, TRmtPDesktopHostServices::AccessAnswer answer);
    void Answer(const QString &user, bool allowed);

    struct OpenQuestion
    {
        QPointer<QMessageBox> Box;
        QList<TRmtPDesktopHostServices::AccessAnswer> Answers;
    };
    QPointer<QWidget> FOwner;
    QPointer<TformRemoteNotification> FNotice;
    QHash<QString, OpenQuestion> FQuestions;
};
