/*
 * Opens the notification and the access question boxes for the desktop host and hands each result
 * back to the callers. Work reaches the object's own thread through the event queue, except a
 * notice raised on that thread already. FQuestions maps a user to the open box and the callbacks
 * waiting on it. A button, closing the box and the timeout all end in finished, which runs Answer.
 */
#include "remote/Modules/rmtpDesktopHostPrompts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

const char *const QuestionTitle = "데스크톱 액세스 확인";
const char *const QuestionText = " 바탕 화면에 액세스 하려고합니다. 허용하시겠습니까?";

// Top-most and in front, as a notice to whoever sits at this desktop.
void Raise(QMessageBox *box)
{
    // Set before show, because changing a window flag hides a visible widget.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

TRmtPDesktopHostPrompts::TRmtPDesktopHostPrompts(QWidget *owner)
    : FOwner(owner)
{}

TRmtPDesktopHostPrompts::~TRmtPDesktopHostPrompts()
{
    delete FNotice.data();
    // Boxes still open go without an answer: the host treats that as refused.
    const auto questions = std::exchange(FQuestions, {});
    for (const OpenQuestion &question : questions)
        delete question.Box.data();
}

void TRmtPDesktopHostPrompts::Bind(TRmtPDesktopHostServices &services)
{
    // Once this object is gone, a notice is dropped and a question gets no callback.
    QPointer<TRmtPDesktopHostPrompts> self(this);
    services.ShowNotice = [self](const QString &text) {
        if (self)
            self->ShowNotice(text);
    };
    services.AskAccess = [self](const QString &user, TRmtPDesktopHostServices::AccessAnswer answer) {
        if (self)
            self->AskAccess(user, std::move(answer));
    };
}

void TRmtPDesktopHostPrompts::ShowNotice(const QString &text)
{
    if (QThread::currentThread() == thread())
        return ShowNoticeHere(text);
    QMetaObject::invokeMethod(this, [this, text] { ShowNoticeHere(text); }, Qt::QueuedConnection);
}

void TRmtPDesktopHostPrompts::AskAccess(const QString &user, TRmtPDesktopHostServices::AccessAnswer answer)
{
    // Always queued: the host asks while it handles a batch, and the answer must not come inside it
    // from a box that answers at once.
    QMetaObject::invokeMethod(
        this, [this, user, answer = std::move(answer)]() mutable { AskHere(user, std::move(answer)); },
        Qt::QueuedConnection);
}

void TRmtPDesktopHostPrompts::ShowNoticeHere(const QString &text)
{
    FNotice = ShowRemoteNotification(FOwner, text);
}

void TRmtPDesktopHostPrompts::AskHere(const QString &user, TRmtPDesktopHostServices::AccessAnswer answer)
{
    auto it = FQuestions.find(user);
    // An entry whose box was destroyed without finishing, such as along with its owner, fails this
    // test, and the insert below replaces it.
    if (it != FQuestions.end() && it->Box) {
        it->Answers << std::move(answer);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(QuestionTitle),
                                user + QString::fromUtf8(QuestionText), QMessageBox::Yes | QMessageBox::No, FOwner);
    box->setObjectName(QStringLiteral("DesktopAccessQuestion"));
    // Shows the user name literally; automatic detection could render markup in it.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    FQuestions.insert(user, {box, {std::move(answer)}});
    QPointer<QMessageBox> guard(box);
    // A box that is no longer the one stored for the user fails the pointer test and cannot answer
    // for a newer one.
    connect(box, &QMessageBox::finished, this, [this, user, guard](int result) {
        if (FQuestions.value(user).Box == guard)
            Answer(user, result == QMessageBox::Yes);
    });
    auto *timeout = new QTimer(box);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, box, [box] { box->done(QMessageBox::No); });
    // A request that joins does not restart the timer: one arriving 8 s into the default 10 s is
    // refused 2 s later if nobody answers.
    timeout->start(QuestionTimeoutMs);
    Raise(box);
}

void TRmtPDesktopHostPrompts::Answer(const QString &user, bool allowed)
{
    // Taken out before the callbacks run, so a later request from the same user opens a new box
    // instead of joining this finished one.
    const OpenQuestion question = FQuestions.take(user);
    for (const auto &answer : question.Answers)
        if (answer)
            answer(allowed);
}
