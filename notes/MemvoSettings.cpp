#include "notes/MemvoSettings.h"
#include "core/LogThread.h"
#include "notes/NoteFiles.h"
#include "platform/Registry.h"

namespace memvo {

namespace {

void logError(const char *operation, const char *what)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TMemvoSettings.") + QLatin1String(operation) +
                                                 QStringLiteral(" > ") + QString::fromUtf8(what));
}

// Each value on its own: one of another type does not stop the others.
template<class Read> void readIfPresent(const platform::Registry &reg, const char *name, Read read)
{
    const QString value = QLatin1String(name);
    if (!reg.valueExists(value))
        return;
    try {
        read(value);
    } catch (const std::exception &e) {
        logError("Read", e.what());
    }
}

// Runs operation on the key, opened (created); errors are logged and go no further.
template<class Operation> void onKey(const QString &key, const char *name, Operation operation)
{
    if (key.isEmpty())
        return;
    try {
        platform::Registry reg;
        if (reg.openKey(key, true))
            operation(reg);
    } catch (const std::exception &e) {
        logError(name, e.what());
    }
}

} // namespace

QString TMemvoSettings::KeyOf(const QString &userId, int plugInId)
{
    if (!IsValidUserId(userId))
        return {};
    return QStringLiteral("\\Software\\Tavin Messenger\\User\\%1\\plugin\\%2").arg(userId).arg(plugInId);
}

void TMemvoSettings::Read(const QString &key, TMemvoContext &context)
{
    onKey(key, "Read", [&](platform::Registry &reg) {
        readIfPresent(reg, "TrayiconDblClick", [&](const QString &n) { TrayDblClickNewNote = reg.readInteger(n); });
        readIfPresent(reg, "SizeW", [&](const QString &n) { context.SizeW = reg.readInteger(n); });
        readIfPresent(reg, "SizeH", [&](const QString &n) { context.SizeH = reg.readInteger(n); });
        readIfPresent(reg, "FontName", [&](const QString &n) { context.DefaultFont.setFamily(reg.readString(n)); });
        readIfPresent(reg, "FontSize", [&](const QString &n) {
            const int size = reg.readInteger(n);
            if (size > 0)
                context.DefaultFont.setPointSize(size);
        });
        readIfPresent(reg, "FontColor",
                      [&](const QString &n) { context.DefaultFontColor = quint32(reg.readInteger(n)); });
        readIfPresent(reg, "ColorIndex",
                      [&](const QString &n) { context.DefaultColorIndex = qBound(0, reg.readInteger(n), 9); });
        readIfPresent(reg, "IsAllUseColor", [&](const QString &n) { context.Options.IsAllUseColor = reg.readBool(n); });
        readIfPresent(reg, "TypeSound", [&](const QString &n) { context.Options.TypeSound = reg.readBool(n); });
        readIfPresent(reg, "TypeNudge", [&](const QString &n) { context.Options.TypeNudge = reg.readBool(n); });
        readIfPresent(reg, "TypeMsg", [&](const QString &n) { context.Options.TypeMsg = reg.readBool(n); });
    });
}

void TMemvoSettings::Write(const QString &key, const TMemvoContext &context) const
{
    onKey(key, "Write", [&](platform::Registry &reg) {
        reg.writeInteger(QStringLiteral("TrayiconDblClick"), TrayDblClickNewNote);
        reg.writeInteger(QStringLiteral("SizeW"), context.SizeW);
        reg.writeInteger(QStringLiteral("SizeH"), context.SizeH);
        reg.writeString(QStringLiteral("FontName"), context.DefaultFont.family());
        reg.writeInteger(QStringLiteral("FontSize"), context.DefaultFont.pointSize());
        reg.writeInteger(QStringLiteral("FontColor"), int(context.DefaultFontColor));
        reg.writeInteger(QStringLiteral("ColorIndex"), context.DefaultColorIndex);
        reg.writeBool(QStringLiteral("IsAllUseColor"), context.Options.IsAllUseColor);
        reg.writeBool(QStringLiteral("TypeSound"), context.Options.TypeSound);
        reg.writeBool(QStringLiteral("TypeNudge"), context.Options.TypeNudge);
        reg.writeBool(QStringLiteral("TypeMsg"), context.Options.TypeMsg);
    });
}

void TMemvoSettings::WriteTransparency(const QString &key, int level)
{
    onKey(key, "WriteTransparency",
          [&](platform::Registry &reg) { reg.writeInteger(QStringLiteral("TransparentValue2"), level); });
}

void TMemvoSettings::AddUnsavedAtEnd(const QString &key, const QString &text)
{
    onKey(key, "AddUnsavedAtEnd", [&](platform::Registry &reg) {
        const QString name = QStringLiteral("UnsavedAtEnd");
        // Ends without a start between them (the messenger locked twice) each keep theirs.
        const QString before = reg.valueType(name) == platform::RegValueType::String ? reg.readString(name) : QString();
        reg.writeString(name, before.isEmpty() ? text : before + QStringLiteral("\r\n\r\n") + text);
    });
}

QString TMemvoSettings::TakeUnsavedAtEnd(const QString &key)
{
    QString text;
    onKey(key, "TakeUnsavedAtEnd", [&](platform::Registry &reg) {
        const QString name = QStringLiteral("UnsavedAtEnd");
        if (!reg.valueExists(name))
            return;
        if (reg.valueType(name) == platform::RegValueType::String)
            text = reg.readString(name);
        reg.deleteValue(name);
    });
    return text;
}

bool TMemvoSettings::IsAutorun(const QString &key)
{
    if (key.isEmpty())
        return false;
    try {
        platform::Registry reg;
        return reg.keyExists(key) && reg.openKeyReadOnly(key) && reg.valueExists(QStringLiteral("Autorun")) &&
               reg.valueExists(QStringLiteral("Name"));
    } catch (const std::exception &e) {
        logError("IsAutorun", e.what());
        return false;
    }
}

void TMemvoSettings::SetAutorun(const QString &key, bool on, const QString &plugInName)
{
    onKey(key, "SetAutorun", [&](platform::Registry &reg) {
        if (on) {
            reg.writeString(QStringLiteral("Autorun"), QString());
            reg.writeString(QStringLiteral("Name"), plugInName);
        } else {
            reg.deleteValue(QStringLiteral("Autorun"));
        }
    });
}

} // namespace memvo
