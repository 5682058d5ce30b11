#pragma once
// What deleting a group asks and sends: the question (or refusal) and the order of the buddy
// and group deletions, members of sub-groups first and the deepest groups first.

#include <QByteArray>
#include <QString>
#include <vector>

class TUserInfo;

struct TGroupDeleteStep
{
    enum TKind { DeleteBuddy, DeleteGroup } Kind;
    QByteArray Id; // the buddy's id (DeleteBuddy) or the group's id
    QByteArray GroupId;
    bool operator==(const TGroupDeleteStep &) const = default;
};

struct TGroupDeletePlan
{
    bool Refused = false;
    QString Text; // the refusal message or the question
    std::vector<TGroupDeleteStep> Steps;
};

TGroupDeletePlan PlanGroupDelete(const TUserInfo &user, int kind, const QByteArray &groupId);
