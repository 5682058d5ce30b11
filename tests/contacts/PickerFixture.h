/*
 * Builds in memory what the contact windows read and replaces what they call. SetUp fills a user
 * record with groups, buddies and organisation members and points the global UserInfo at it;
 * context carries the recording main window and the message recorder to the windows under test.
 * Tests open a picker through Open or build other windows from context, then compare main.Calls,
 * messages and selections with what they expect. TearDown removes the picker while the record is
 * still there, and only then clears the global pointer.
 */
#pragma once
// A signed-in user record with buddy groups, buddies and one organisation, and a picker built
// over a recording main window; message boxes are recorded.

#include "contacts/uSelectBuddy.h"
#include "core/BuddyModelFixture.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "fakes/RecordingPlugInHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <stdexcept>

class PickerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        UserInfo = user.get();
        user->LoginID = QStringLiteral("kim");
        user->UserID = QStringLiteral("org.kim");
        user->OrgCode = QStringLiteral("org");
        // The plain pointer is taken before the ownership moves into the user record, so that
        // tests can still reach the host through plugIns.
        auto host = std::make_unique<RecordingPlugInHost>();
        plugIns = host.get();
        user->InstallStore(std::move(host));
        // Buddy groups: friends with a sub-group; organisation units: top > dev.
        AddGroup(MakeGroup("G1", 1, Ko("친구")));
        AddGroup(MakeGroup("G2", 1, Ko("동창"), "G1"));
        AddGroup(MakeGroup("T1", 3, Ko("본부"), {}, "org"));
        AddGroup(MakeGroup("T2", 3, Ko("개발팀"), "T1", "org"));
        AddBuddy(MakeBuddy("org.kim", 1, "G1", Ko("김나"), "ONL"));
        AddBuddy(MakeBuddy("org.lee", 1, "G1", Ko("이영희"), "ONL"));
        AddBuddy(MakeBuddy("org.park", 1, "G2", Ko("박철수"), "OFF"));
        AddBuddy(MakeBuddy("org.wait", 1, "G2", Ko("대기중"), "ONL", 1));
        // The elements of a braced list are const, so the pointers cannot be moved out of it; each
        // member is completed in place and a copy of it is added.
        for (const auto &member : {MakeBuddy("org.choi", 3, "T2", Ko("최민수"), "ONL"),
                                   MakeBuddy("org.jung", 3, "T2", Ko("정하늘"), "OFF")}) {
            member->SetOrgCode("org");
            member->SetPosName(Ko("대리"));
            member->SetGradeName(Ko("팀원"));
            member->SetDeptName(Ko("개발팀"));
            AddBuddy(std::make_unique<TBuddyInfo>(*member));
        }
        context.Main = &main;
        context.ShowMessage = [this](QWidget *, const QString &text) {
            messages << text;
        };
    }
    void TearDown() override
    {
        delete picker.data();
        UserInfo = nullptr;
    }

    void AddGroup(std::unique_ptr<TGroupInfo> group) { user->GroupList().AddGroup(group, true); }
    void AddBuddy(std::unique_ptr<TBuddyInfo> buddy) { user->BuddyList().AddBuddy(buddy, true); }
    // Makes a buddy with its id as its name and does not add it to the user's list, for people the
    // record does not know.
    static TBuddyInfo Person(const QByteArray &uid, const QByteArray &status = "ONL", int kind = 1)
    {
        return *MakeBuddy(uid, kind, "G1", uid, status);
    }
    // Returns the entry in the list itself, so it shows later changes. An unknown id throws, which
    // fails the test at once and needs no null check from the callers.
    const TBuddyInfo &Record(const QByteArray &uid) const
    {
        const TBuddyInfoList &list = user->BuddyList();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Item(i)->UID() == uid)
                return *list.Item(i);
        throw std::runtime_error("no such record");
    }

    // A picker whose OnSelect records each call as "ids|refs|hrefs" and answers answer.
    TFrm_SelectBuddy *Open(TFrm_SelectBuddy::TArgs args, QWidget *owner = nullptr)
    {
        // Replaces an OnSelect the caller may have set. Picking org.lee and org.park with no
        // references is recorded as "org.lee,org.park||".
        args.OnSelect = [this](const TPickedBuddies &picked, const QVariant &) {
            selections << Ids(picked.Buddies) + QLatin1Char('|') + Ids(picked.Ref) + QLatin1Char('|') +
                              Ids(picked.HRef);
            return answer;
        };
        picker = new TFrm_SelectBuddy(owner, context, std::move(args));
        return picker;
    }
    static QString Ids(const TArrBuddyInfo &buddies)
    {
        QStringList ids;
        for (const TBuddyInfo &b : buddies)
            ids << QString::fromUtf8(b.UID());
        return ids.join(QLatin1Char(','));
    }
    // The unnamed int only tells this overload from the one above; the vector is copied into the
    // array type that one takes.
    static QString Ids(const std::vector<TBuddyInfo> &buddies, int)
    {
        return Ids(TArrBuddyInfo(buddies.begin(), buddies.end()));
    }

    std::unique_ptr<TUserInfo> user;
    RecordingPlugInHost *plugIns = nullptr;
    RecordingMainWindow main;
    TContactsContext context;
    QStringList messages;
    QStringList selections;
    // What OnSelect returns to the picker; null unless a test sets it before the selection is
    // made.
    QWidget *answer = nullptr;
    QPointer<TFrm_SelectBuddy> picker;
};
