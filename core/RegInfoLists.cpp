// Per-user lists: group expansion and floating buddy windows (both read once), and the
// plug-ins that start after login.
#include "core/RegInfo.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/RegInfoValues.h"
#include "core/UserInfo.h"

#include <QRegularExpression>
#include <QtEndian>

using namespace reginfo;
using platform::Registry;

namespace {

// These two groups have their own accessors on the list, so they are stored under fixed value
// names next to the ids of the kept groups.
const QString OnlineName = QStringLiteral("ONLINE");
const QString OfflineName = QStringLiteral("OFFLINE");
const QString PosValue = QStringLiteral("Pos");
// Two little-endian 32-bit integers: x in bytes 0 to 3, y in bytes 4 to 7. The writer and the
// reader both rely on this size.
constexpr int PosValueSize = 8;

// The user id becomes part of the path here without a check, so callers must pass LoggedInWithId
// first. The name may itself hold a backslash: "floating\" followed by a buddy id reaches one
// level deeper.
QString subKey(const TUserInfo &user, const QString &name)
{
    return TRegInfo::UserKey(user) + QLatin1Char('\\') + name;
}

// The groups whose expansion is kept: buddy groups of kinds 1 and 2.
template<class Fn> void forEachKeptGroup(TGroupInfoList &groups, Fn fn)
{
    for (int i = 0; i < groups.Count(); ++i) {
        TGroupInfo &group = *groups.Item(i);
        const QString id = Cp949::toUnicode(group.GroupID());
        // The id becomes a value name, so a group without one is skipped on both writing and
        // reading.
        if ((group.Kind() == 1 || group.Kind() == 2) && !id.isEmpty())
            fn(group, id);
    }
}

// Writes an empty value for each kept group whose expansion equals expanded.
void writeGroups(Registry &reg, TGroupInfoList &groups, bool expanded)
{
    // Only the presence of the name carries the state. applyGroups never looks at the text, so an
    // empty string is enough.
    forEachKeptGroup(groups, [&](TGroupInfo &group, const QString &id) {
        if (bool(group.Expanded()) == expanded)
            reg.writeString(id, QString());
    });
    if (bool(groups.OnlineGroup().Expanded()) == expanded)
        reg.writeString(OnlineName, QString());
    if (bool(groups.OfflineGroup().Expanded()) == expanded)
        reg.writeString(OfflineName, QString());
}

// Gives every group named in the open key the expansion expanded.
void applyGroups(const Registry &reg, TGroupInfoList &groups, bool expanded)
{
    // A group that the key does not name keeps the expansion it has, which lets two keys be
    // applied one after the other.
    forEachKeptGroup(groups, [&](TGroupInfo &group, const QString &id) {
        if (reg.valueExists(id))
            group.SetExpanded(expanded ? 1 : 0);
    });
    if (reg.valueExists(OnlineName))
        groups.OnlineGroup().SetExpanded(expanded ? 1 : 0);
    if (reg.valueExists(OfflineName))
        groups.OfflineGroup().SetExpanded(expanded ? 1 : 0);
}

} // namespace

// Splits the groups over two keys by their current expansion. Names already in those keys are not
// removed here; GetUserGroupExpand deletes both keys once it has applied them.
void TRegInfo::SetUserGroupExpand(const TRegInfoContext &context)
{
    TUserInfo &user = context.User;
    if (!LoggedInWithId(user))
        return;
    try {
        Registry reg;
        if (reg.openKey(subKey(user, QStringLiteral("collapsedlist")), true))
            writeGroups(reg, user.GroupList(), false);
        if (reg.openKey(subKey(user, QStringLiteral("expandedlist")), true))
            writeGroups(reg, user.GroupList(), true);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetUserGroupExpand"), QString::fromLocal8Bit(e.what()));
    }
}

// Needs the group list to be filled already, because it looks up each loaded group in the key
// rather than walking the stored names. What has been read is deleted, so a second call finds
// nothing to apply.
void TRegInfo::GetUserGroupExpand(const TRegInfoContext &context)
{
    TUserInfo &user = context.User;
    if (!LoggedInWithId(user))
        return;
    try {
        // Collapsed first, expanded second: a group named in both ends up expanded.
        for (const auto &[name, expanded] :
             {std::pair{QStringLiteral("collapsedlist"), false}, std::pair{QStringLiteral("expandedlist"), true}}) {
            Registry reg;
            const QString path = subKey(user, name);
            if (reg.openKey(path, true))
                applyGroups(reg, user.GroupList(), expanded);
            // The key is closed before it is deleted, so the object no longer holds it open. An
            // exception earlier in the pass skips the delete and the remaining pass.
            reg.closeKey();
            reg.deleteKey(path);
        }
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetUserGroupExpand"), QString::fromLocal8Bit(e.what()));
    }
}

// The buddy id is used as one key name below "floating", so an id that is empty or holds a
// backslash or control character is ignored.
void TRegInfo::SetUserFloating(const TRegInfoContext &context, const QString &buddyId, const QPoint &position)
{
    const TUserInfo &user = context.User;
    if (!LoggedInWithId(user) || !isPlainKeyName(buddyId))
        return;
    try {
        Registry reg;
        if (!reg.openKey(subKey(user, QStringLiteral("floating\\")) + buddyId, true))
            return;
        // For example, (300, -20) is stored as the bytes 2C 01 00 00 EC FF FF FF.
        QByteArray pos(PosValueSize, '\0');
        qToLittleEndian<qint32>(position.x(), pos.data());
        qToLittleEndian<qint32>(position.y(), pos.data() + 4);
        reg.writeBinary(PosValue, pos);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetUserFloating"), QString::fromLocal8Bit(e.what()));
    }
}

// Hands each stored position to openFloating, then drops the stored set. It goes through the buddy
// list and not through the stored keys, so a position whose buddy is no longer listed is never
// reported.
void TRegInfo::GetUserFloating(const TRegInfoContext &context, const OpenFloatingFn &openFloating)
{
    TUserInfo &user = context.User;
    if (!LoggedInWithId(user))
        return;
    try {
        const QString floating = subKey(user, QStringLiteral("floating"));
        Registry reg;
        reg.openKey(floating, true);
        TBuddyInfoList &buddies = user.BuddyList();
        for (int i = 0; i < buddies.Count(); ++i) {
            TBuddyInfo &buddy = *buddies.Item(i);
            const QString uid = Cp949::toUnicode(buddy.UID());
            const QString path = floating + QLatin1Char('\\') + uid;
            if (!isPlainKeyName(uid) || !reg.keyExists(path) || !reg.openKeyReadOnly(path))
                continue;
            // A buddy that already floats is left where it is, whatever position is stored.
            if (!reg.valueExists(PosValue) || buddy.Floating() != 0)
                continue;
            const QByteArray pos = reg.readBinary(PosValue);
            // The size test must come before decoding, which reads all eight bytes. The callback
            // may be empty; then nothing is opened, but the key is still deleted below.
            if (pos.size() == PosValueSize && openFloating)
                openFloating(buddy, QPoint(qFromLittleEndian<qint32>(pos.constData()),
                                           qFromLittleEndian<qint32>(pos.constData() + 4)));
        }
        reg.closeKey();
        reg.deleteKey(floating);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetUserFloating"), QString::fromLocal8Bit(e.what()));
    }
}

// Unlike the two lists that are read once, the plug-in keys stay in place and are read again at
// the next call.
void TRegInfo::GetUserAutorunPlugin(const TRegInfoContext &context, const RunPlugInFn &runPlugIn)
{
    const TUserInfo &user = context.User;
    if (!LoggedInWithId(user))
        return;
    try {
        // At most nine digits keeps the number within an int, so toInt below cannot overflow:
        // 999999999 fits, while a ten-digit name is skipped.
        static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]{1,9}$"));
        const QString plugins = subKey(user, QStringLiteral("plugin"));
        Registry reg;
        if (!reg.openKey(plugins, true))
            return;
        // The names are collected before the loop because the same Registry object is then moved
        // on to each subkey.
        const QStringList names = reg.subKeyNames();
        for (const QString &name : names) {
            if (!wholeNumber.match(name).hasMatch() || !reg.openKey(plugins + QLatin1Char('\\') + name, true))
                continue;
            // "Autorun" is a switch by its presence alone; its content is not read. "Name" must
            // exist as well, since it is passed to the callback.
            if (reg.valueExists(QStringLiteral("Autorun")) && reg.valueExists(QStringLiteral("Name")) && runPlugIn)
                runPlugIn(name.toInt(), reg.readString(QStringLiteral("Name")));
        }
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetUserAutorunPlugin"), QString::fromLocal8Bit(e.what()));
    }
}

void TRegInfo::SetUserAutorunPlugin(const TRegInfoContext &context, const QString &plugInId, const QString &name,
                                    bool autorun)
{
    const TUserInfo &user = context.User;
    if (!LoggedInWithId(user) || !isPlainKeyName(plugInId))
        return;
    try {
        const QString path = subKey(user, QStringLiteral("plugin\\")) + plugInId;
        Registry reg;
        // The key is opened without the create flag, so this call never adds a plug-in key.
        if (!reg.keyExists(path) || !reg.openKey(path, false))
            return; // the plug-in has never been installed for this user
        if (autorun) {
            reg.writeString(QStringLiteral("Autorun"), QString());
            reg.writeString(QStringLiteral("Name"), name);
        } else {
            // "Name" stays behind, which is harmless to the reader: without "Autorun" it does not
            // start the plug-in.
            reg.deleteValue(QStringLiteral("Autorun"));
        }
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetUserAutorunPlugin"), QString::fromLocal8Bit(e.what()));
    }
}
