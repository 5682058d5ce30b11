// The host's notice and access question as the person at the host sees them: message boxes that
// never block, the question refusing by itself when nobody answers.
#include "remote/Modules/rmtpDesktopHostPrompts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Keeps each answer in a list and not just the last one, so a question answered twice would show
// as two entries.
struct Asked
{
    QList<bool> answers;
    TRmtPDesktopHostServices::AccessAnswer Callback()
    {
        return [this](bool allowed) { answers << allowed; };
    }
};

} // namespace

TEST(DesktopHostPrompts, TheQuestionAllowsOnlyOnYes)
{
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton press; // NoButton: nobody answers
        bool allowed;
    };
    for (const Case &c : {Case{"yes", QMessageBox::Yes, true}, Case{"no", QMessageBox::No, false},
                          Case{"left alone", QMessageBox::NoButton, false}}) {
        SCOPED_TRACE(c.name);
        TRmtPDesktopHostPrompts prompts;
        // Shortens the ten seconds so that the case nobody answers ends well within the waits
        // below.
        prompts.QuestionTimeoutMs = 100;
        Asked asked;
        prompts.AskAccess(QStringLiteral("viewer7"), asked.Callback());
        // Never answered inside the asking call, even by a box that could answer at once.
        EXPECT_TRUE(asked.answers.isEmpty());
        // The box comes up through the event loop, so it may not be there yet when AskAccess
        // returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Question(QStringLiteral("viewer7")) != nullptr; }, 2000));
        QMessageBox *box = prompts.Question(QStringLiteral("viewer7"));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("데스크톱 액세스 확인"));
        EXPECT_EQ(box->text(), QString::fromUtf8("viewer7 바탕 화면에 액세스 하려고합니다. 허용하시겠습니까?"));
        EXPECT_FALSE(box->isModal());
        // With NoButton nothing is clicked and the answer false has to come from the timeout.
        if (c.press != QMessageBox::NoButton)
            box->button(c.press)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.answers.isEmpty(); }, 2000));
        EXPECT_EQ(asked.answers, QList<bool>{c.allowed});
        // An answered question is forgotten; otherwise the same user's next request would find the
        // old box.
        EXPECT_EQ(prompts.Question(QStringLiteral("viewer7")), nullptr);
    }
}

TEST(DesktopHostPrompts, EachUserIsAskedOnceAndEachQuestionTimesOutOnItsOwn)
{
    TRmtPDesktopHostPrompts prompts;
    EXPECT_EQ(prompts.QuestionTimeoutMs, 10000); // nobody at the host: refused after ten seconds
    prompts.QuestionTimeoutMs = 300;
    Asked first, second, other;
    // Asked from a portal thread, as the host module does.
    std::thread([&] {
        prompts.AskAccess(QStringLiteral("a"), first.Callback());
        // The thread has ended before the box is waited for and runs no event loop, so the box
        // cannot depend on it.
        prompts.AskAccess(QStringLiteral("a"), second.Callback());
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Question(QStringLiteral("a")) != nullptr; }, 2000));
    // Changed only after the box for "a" is up. That question keeps its 300 ms while "b" gets a
    // minute, so the 3 second wait below tells the two apart.
    prompts.QuestionTimeoutMs = 60000;
    prompts.AskAccess(QStringLiteral("b"), other.Callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Question(QStringLiteral("b")) != nullptr; }, 2000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.answers.isEmpty(); }, 3000));
    EXPECT_EQ(first.answers, QList<bool>{false});
    // Only the first answer was waited for. That the second is there too shows that both callers
    // hang on one question.
    EXPECT_EQ(second.answers, QList<bool>{false});
    EXPECT_TRUE(other.answers.isEmpty());
    EXPECT_NE(prompts.Question(QStringLiteral("b")), nullptr);
}

TEST(DesktopHostPrompts, ANoticeIsOnePlainTextNotificationWindow)
{
    TRmtPDesktopHostPrompts prompts;
    TRmtPDesktopHostServices services;
    // Connects the prompts to the services, so the notices below take the same way as those of the
    // host module.
    prompts.Bind(services);
    services.ShowNotice(QStringLiteral("<b>first</b>"));
    std::thread([&] { services.ShowNotice(QStringLiteral("<i>second</i>")); }).join();
    // The second notice comes from another thread and reaches the window through the event loop.
    // It takes the place of the first, as the exact text below shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Notice() && prompts.Notice()->laText->text().contains("second"); }, 2000));
    TformRemoteNotification *notice = prompts.Notice();
    EXPECT_EQ(notice->windowTitle(), QString::fromUtf8("고객지원센터 메시지"));
    EXPECT_EQ(notice->laText->text(), QStringLiteral("<i>second</i>"));
    // Plain text keeps the tags visible as typed; the label would otherwise treat them as
    // formatting.
    EXPECT_EQ(notice->laText->textFormat(), Qt::PlainText);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
}
