// The settings of the main window: one enciphered file per configuration, the list of the
// configurations, and the passwords, which stay in the desktop's secret store.
#include "remote/Modules/ControlMainForm.h"

#include "core/LogThread.h"
#include "platform/WholeFile.h"
#include "remote/Modules/ViewerSettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Stores the window's state in one enciphered file per configuration and reads it back. The
// configuration name picks the file, and the file's path in turn names the passwords in the secret
// store. SaveSettings writes the passwords, then the record, then the list of names. LoadSettings
// fills the client and the controls while FLoadingSettings holds back the saves this may set off.
// Switching, adding and removing configurations all end in ComboBox1Change, which relies on
// FConfigName still naming the configuration being left.
QString WithoutExtension(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // The extra character is the dot: "/cfg/main.inf" loses four and becomes "/cfg/main". Only the
    // last suffix goes, so "a.b.inf" becomes "a.b".
    return suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
}

} // namespace

// The file path is part of the name, so each configuration has its own passwords. Changing this
// wording would leave passwords already stored unfound.
QString TControlMainForm::SecretName(const QString &settingsFile, const char *field)
{
    return QStringLiteral("OrlinRemoteControl %1 %2").arg(settingsFile, QLatin1String(field));
}

// With the settings file "/cfg/main.inf", the name "Office" gives "/cfg/mainOffice.inf" and "-"
// gives "/cfg/main.inf". An empty name follows the box: its first entry means the main file,
// another entry its own text.
QString TControlMainForm::GetSettingsFileName(const QString &name) const
{
    const QString base = WithoutExtension(FEnvironment.SettingsFile);
    if (!name.isEmpty() && name != QLatin1String("-"))
        return base + name + QStringLiteral(".inf");
    if (ComboBox1->currentIndex() != 0 && name != QLatin1String("-"))
        return base + ComboBox1->currentText() + QStringLiteral(".inf");
    return FEnvironment.SettingsFile;
}

QStringList TControlMainForm::ReadConfigurationList() const
{
    QFile list(WithoutExtension(FEnvironment.SettingsFile) + QStringLiteral(".lst"));
    // A list that is absent, unreadable or larger than the limit counts as empty.
    if (!list.open(QIODevice::ReadOnly) || list.size() > ViewerSettingsFile::MaxFileBytes)
        return {};
    QStringList names;
    // Trimming removes the carriage return that WriteConfigurationList puts before each line feed,
    // and skips blank lines.
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    return names;
}

bool TControlMainForm::WriteConfigurationList(QString *error) const
{
    QByteArray names;
    for (int i = 0; i < ComboBox1->count(); ++i)
        names += ComboBox1->itemText(i).toUtf8() + "\r\n";
    platform::WholeFileWriter list(WithoutExtension(FEnvironment.SettingsFile) + QStringLiteral(".lst"));
    // The steps run in this order and stop at the first failure: access is narrowed to the owner
    // before a name is written, and commit is reached only when everything before it worked.
    const bool written = list.open() && list.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         list.write(names) && list.commit();
    if (!written)
        *error = list.fileName() + QStringLiteral(": ") + list.errorString();
    return written;
}

void TControlMainForm::SaveCurrent()
{
    QString error;
    // Saves under FConfigName and not under the box's choice, which may already have moved on.
    if (!SaveSettings(FConfigName, &error))
        Ask(QStringLiteral("설정을 저장하지 못했습니다.\r\n") + error, QMessageBox::Critical, QMessageBox::Ok);
}

bool TControlMainForm::SaveSettings(const QString &name, QString *error)
{
    // Filling the controls may set off their change handlers; a save at that moment would write a
    // half-loaded state. It counts as success so that no error is shown.
    if (FLoadingSettings)
        return true;
    const TRmtHttpPortalClient &client = *FClient;
    const QString file = GetSettingsFileName(name);
    TRmtRecord record;
    record.SetString(QStringLiteral("Address"), client.GetGateAddr().toUtf8());
    record.SetString(QStringLiteral("Port"), client.GetGatePort().toUtf8());
    record.SetBoolean(QStringLiteral("Proxy"), client.GetGate_Proxy());
    record.SetBoolean(QStringLiteral("WinHTTP"), client.GetGate_WinHttp());
    record.SetBoolean(QStringLiteral("SSL"), client.GetGate_SSL());
    record.SetString(QStringLiteral("DLL"), client.GetGate_ISAPI().toUtf8());
    record.SetText(QStringLiteral("ProxyAddr"), client.GetGate_ProxyAddr());
    // The passwords go to the secret store; their fields stay for readers of the layout.
    record.SetText(QStringLiteral("ProxyPassword"), QString());
    record.SetText(QStringLiteral("ProxyUsername"), client.GetGate_ProxyUserName());
    record.SetInteger(QStringLiteral("Compress"), int(client.DataCompress));
    record.SetText(QStringLiteral("UserName"), eUserName->text());
    // Without the tick neither field is written, and the next load reads the missing flag as
    // false.
    if (xSavePassword->isChecked()) {
        record.SetText(QStringLiteral("Password"), QString());
        record.SetBoolean(QStringLiteral("SavePassword"), true);
    }
    record.SetBoolean(QStringLiteral("AutoConnect"), xAutoConnect->isChecked());
    record.SetBoolean(QStringLiteral("AutoLogin"), cxAutoLogin->isChecked());
    record.SetBoolean(QStringLiteral("MapKeys"), xKeyMapping->isChecked());
    record.SetBoolean(QStringLiteral("SmoothView"), xSmoothView->isChecked());
    record.SetBoolean(QStringLiteral("ExactCursor"), xForceCursor->isChecked());
    record.SetInteger(QStringLiteral("ControlMode"), cbControlMode->currentIndex());
    record.SetBoolean(QStringLiteral("HideWallpaper"), xHideWallpaper->isChecked());
    record.SetBoolean(QStringLiteral("ReduceColors"), xReduceColors->isChecked());
    record.SetBoolean(QStringLiteral("WithExplorer"), xWithExplorer->isChecked());
    record.SetBoolean(QStringLiteral("FullScreen"), xFullScreen->isChecked());
    record.SetBoolean(QStringLiteral("BeepOnErrors"), xBeepOnErrors->isChecked());
    record.SetInteger(QStringLiteral("Priority"), cPriority->currentIndex());
    record.SetInteger(QStringLiteral("PingGatewayIntervalInSec"), client.GetPingGatewayIntervalInSec());
    record.SetText(QStringLiteral("RealName"), edRealName->text());
    record.SetText(QStringLiteral("Organization"), edOrganization->text());
    TRmtRecord placement;
    // The normal geometry keeps the unmaximised place and size; when it is not valid, the present
    // geometry serves instead.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.SetInteger(QStringLiteral("Flags"), 0);
    placement.SetInteger(QStringLiteral("ShowCmd"), isMinimized() ? 2 : isMaximized() ? 3 : 1);
    placement.SetInteger(QStringLiteral("Left"), normal.left());
    placement.SetInteger(QStringLiteral("Top"), normal.top());
    // Added up because QRect::right() is one less: left 100 and width 800 give 900 here, not 899.
    placement.SetInteger(QStringLiteral("Right"), normal.left() + normal.width());
    placement.SetInteger(QStringLiteral("Bottom"), normal.top() + normal.height());
    for (const char *point : {"ptMinPosition.X", "ptMinPosition.Y", "ptMaxPosition.X", "ptMaxPosition.Y"})
        placement.SetInteger(QLatin1String(point), -1);
    record.SetRecord(QStringLiteral("MainForm"), &placement);

    if (RegSecretStore *secrets = FEnvironment.Secrets) {
        const auto keep = [secrets](const QString &name, const QString &secret) {
            // An empty secret removes the entry, so a password given up earlier does not stay in
            // the store.
            if (secret.isEmpty())
                secrets->Remove(name);
            else
                secrets->Write(name, secret);
        };
        // Clearing the tick therefore deletes the stored login password. The proxy password below
        // does not depend on the tick.
        keep(SecretName(file, "Password"), xSavePassword->isChecked() ? ePassword->text() : QString());
        keep(SecretName(file, "ProxyPassword"), client.GetGate_ProxyPassword());
    }
    QString reason;
    // The list is written only after the settings file succeeded. Success of both returns from
    // here; a failure of either falls through with reason set, to be logged and handed back.
    if (!ViewerSettingsFile::Write(file, record, FEnvironment.SettingsKey, &reason))
        reason = file + QStringLiteral(": ") + reason;
    else if (WriteConfigurationList(&reason))
        return true;
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TControlMainForm.SaveSettings > ") + reason);
    // A caller that does not want the text may pass null.
    if (error)
        *error = reason;
    return false;
}

void TControlMainForm::LoadSettings()
{
    FLoadingSettings = true;
    // The guard clears the flag on every way out, including the early returns; left set, it would
    // turn later saves into no-ops.
    const auto done = qScopeGuard([this] { FLoadingSettings = false; });
    QString file = GetSettingsFileName(QString());
    // A configuration without a file starts from the one beside the program. The names of the
    // secrets below follow whichever file was chosen.
    if (!QFile::exists(file))
        file = WithoutExtension(FEnvironment.ProgramFile) + QStringLiteral(".inf");
    const std::unique_ptr<TRmtRecord> record = ViewerSettingsFile::Read(file, FEnvironment.SettingsKey);
    // Without a readable record the client and the controls keep their present values.
    if (!record)
        return;
    const auto text = [&record](const char *name) {
        const QString key = QLatin1String(name);
        // A field that is not in the record reads as empty text here, as false in flag and as the
        // fallback in number, so files lacking some fields still load.
        return record->GetObject(key) ? record->GetText(key) : QString();
    };
    const auto flag = [&record](const char *name) {
        const QString key = QLatin1String(name);
        return record->GetObject(key) && record->GetBoolean(key);
    };
    const auto number = [&record](const char *name, int fallback = 0) {
        const QString key = QLatin1String(name);
        return record->GetObject(key) ? record->GetInteger(key) : fallback;
    };
    // A password still in the file is taken (it moves to the store at the next save).
    const auto secret = [&](const char *field) {
        QString value = text(field);
        // The store is asked only when the file holds no password; a name it does not know gives
        // an empty one.
        if (value.isEmpty() && FEnvironment.Secrets)
            value = FEnvironment.Secrets->Read(SecretName(file, field)).value_or(QString());
        return value;
    };
    TRmtHttpPortalClient &client = *FClient;
    client.SetGateAddr(text("Address"));
    client.SetGatePort(text("Port"));
    client.SetGate_Proxy(flag("Proxy"));
    client.SetGate_WinHttp(flag("WinHTTP"));
    client.SetGate_SSL(flag("SSL"));
    client.SetGate_ISAPI(text("DLL"));
    client.SetDataSecureKey(text("SecureKey"));
    // Clamped before the cast, so a stored 7 becomes 3 and the enumeration gets no value outside 0
    // to 3.
    client.DataCompress = TrmtpCompressLevel(std::clamp(number("Compress"), 0, 3));
    client.SetGate_ProxyAddr(text("ProxyAddr"));
    client.SetGate_ProxyUserName(text("ProxyUsername"));
    client.SetGate_ProxyPassword(secret("ProxyPassword"));
    const QString password = secret("Password");
    client.SetLoginUserName(text("UserName"));
    client.SetLoginPassword(password);
    eUserName->setText(text("UserName"));
    ePassword->setText(password);
    edRealName->setText(text("RealName"));
    edOrganization->setText(text("Organization"));
    UpdateGatewayCaption();
    xSavePassword->setChecked(flag("SavePassword"));
    xAutoConnect->setChecked(flag("AutoConnect"));
    cxAutoLogin->setChecked(flag("AutoLogin"));
    xKeyMapping->setChecked(flag("MapKeys"));
    xSmoothView->setChecked(flag("SmoothView"));
    xForceCursor->setChecked(flag("ExactCursor"));
    xFullScreen->setChecked(flag("FullScreen"));
    xBeepOnErrors->setChecked(flag("BeepOnErrors"));
    // A stored index beyond the entries of the box falls on the last one, a negative one on the
    // first.
    cbControlMode->setCurrentIndex(std::clamp(number("ControlMode"), 0, cbControlMode->count() - 1));
    xHideWallpaper->setChecked(flag("HideWallpaper"));
    xReduceColors->setChecked(flag("ReduceColors"));
    xWithExplorer->setChecked(flag("WithExplorer"));
    // A missing interval leaves the client's own. The box shows what the client returns after
    // setting, not the number in the file.
    if (record->GetObject(QStringLiteral("PingGatewayIntervalInSec"))) {
        client.SetPingGatewayIntervalInSec(number("PingGatewayIntervalInSec"));
        seSendPing->setValue(client.GetPingGatewayIntervalInSec());
    }
    // Without this field the priority is neither selected nor applied.
    if (record->GetObject(QStringLiteral("Priority"))) {
        cPriority->setCurrentIndex(std::clamp(number("Priority"), 0, 2));
        ApplyPriority();
    }
    // The cast gives null both when the field is missing and when it is not a record; the window
    // then stays where it is.
    const auto *placement = dynamic_cast<const TRmtRecord *>(record->GetObject(QStringLiteral("MainForm")));
    if (!placement)
        return;
    const auto bound = [placement](const char *name, int fallback) {
        const QString key = QLatin1String(name);
        return placement->GetObject(key) ? placement->GetInteger(key) : fallback;
    };
    // The window keeps its size; only where it stands is taken.
    const int left = bound("Left", x()), top = bound("Top", y()), right = bound("Right", x() + width());
    // A stored placement without width, such as left 300 and right 300, is ignored. Fields that
    // are missing fall back to the window's present bounds.
    if (left < right)
        move(left, top);
}

// The order matters. Going from the first entry to "Office", the save still writes the main file
// because FConfigName is "-", the load follows the box to Office, and only then does FConfigName
// change. Set earlier, it would write the old settings over those of Office. The first entry is
// noted as "-" because an empty name would follow the box.
void TControlMainForm::ComboBox1Change()
{
    SaveCurrent();
    LoadSettings();
    FConfigName = ComboBox1->currentIndex() == 0 ? QStringLiteral("-") : ComboBox1->currentText();
}

void TControlMainForm::Button3Click()
{
    QInputDialog input(this);
    input.setWindowTitle(QStringLiteral("New Configuration"));
    input.setLabelText(QStringLiteral("Please enter a name for the new configuration"));
    // With one entry in the box the name offered is "Config 2".
    input.setTextValue(QStringLiteral("Config %1").arg(ComboBox1->count() + 1));
    if (!RunDialog(&input) || input.textValue().isEmpty())
        return;
    // Added before ComboBox1Change, so that the list saved there already contains the new name.
    ComboBox1->addItem(input.textValue());
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    ComboBox1Change();
}

void TControlMainForm::Button2Click()
{
    // The first entry stands for the main settings file and cannot be removed.
    if (ComboBox1->currentIndex() == 0) {
        Ask(QStringLiteral("기본 구성 삭제 권한이 없습니다."), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    const QString name = ComboBox1->currentText();
    if (Ask(name + QStringLiteral(" 을 삭제 하시겠습니까?"), QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Noted before the box moves to the first entry, because currentIndex then no longer points at
    // the one to remove.
    const int index = ComboBox1->currentIndex();
    ComboBox1->setCurrentIndex(0);
    ComboBox1->removeItem(index);
    ComboBox1Change();
}
