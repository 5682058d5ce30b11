#pragma once
// The skin catalogue: the built-in skin and the skin libraries found in the "skin" folder beside
// the program, and the current skin. A skin library (SkinDllInfo.h) describes itself with the
// 380-byte skin description and carries pictures under the names of the program's own ones;
// windows take colours from the current entry and pictures through LoadPicture. One instance,
// owned by the user record; main thread only.

#include <QByteArray>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QLibrary;

struct TSkinDllInfoEx
{
    qint32 Reserved = 0;
    QByteArray Info;     // the description exactly as the library returned it
    QString FileName;    // full path of the library; empty for the built-in entry
    QString FileVersion; // major.minor.release; empty for the built-in entry

    QByteArray Identification() const;
    qint32 SkinId() const;
    QString SkinName() const;
    // Colours 1..14 as stored (0x00BBGGRR); 0 outside the range.
    quint32 Colour(int index) const;
    QColor Color(int index) const;
    // The 56-byte colour block the plug-ins receive.
    QByteArray ColourBlock() const;
};

class TSkinInfo
{
public:
    // Scans "<appDir>/skin" and accepts libraries whose description carries identificationText.
    TSkinInfo(const QString &appDir, const QByteArray &identificationText);
    // The program folder and the site's identification text.
    TSkinInfo();
    ~TSkinInfo();
    TSkinInfo(const TSkinInfo &) = delete;
    TSkinInfo &operator=(const TSkinInfo &) = delete;

    // The loaded skin library, or null while pictures come from the program itself.
    QLibrary *Module() const { return FModule.get(); }
    const std::vector<std::unique_ptr<TSkinDllInfoEx>> &Skins() const { return FSkins; }
    const TSkinDllInfoEx *Current() const { return FCurrent; }

    // Makes a skin current. A skin that is unknown or whose library is gone or does not load
    // falls back to the built-in one, and the user record's stored skin number becomes 0.
    void LoadSkin(qint32 SkinId);
    void SetSkinIndex(qint32 SkinId) { LoadSkin(SkinId); }
    TSkinDllInfoEx *FindSkin(qint32 SkinId) const;

    // Reads one library, or all of the skin folder when FileName is empty; OutRecord (optional)
    // receives the last accepted description.
    void ScanSkins(const QString &FileName, TSkinDllInfoEx *OutRecord, bool AddToList);
    void AddSkin(const TSkinDllInfoEx &Entry);
    void UpdateSkin(const TSkinDllInfoEx &Entry);
    void DeleteSkin(int Index);
    void AddDefaultSkin();

    QString SkinFolder() const { return FSkinFolder; }

    // A picture of the current skin: from the skin library when it carries one, else built in.
    QPixmap LoadPicture(const QString &name) const;
    // The program's own picture of that name (":/skin/<name>.png"), decoded once per process.
    static QPixmap BuiltInPicture(const QString &name);
    // The built-in entry's description.
    static TSkinDllInfoEx DefaultSkin(const QByteArray &identificationText);

private:
    bool ReadLibrary(const QString &path, TSkinDllInfoEx &entry);
    void UnloadModule();

    QString FSkinFolder;
    QByteArray FIdentification;
    std::unique_ptr<QLibrary> FModule;
    std::vector<std::unique_ptr<TSkinDllInfoEx>> FSkins;
    TSkinDllInfoEx *FCurrent = nullptr;
    // Libraries that failed the identification check (path and modification time): never
    // loaded or called again.
    QSet<QString> FRejected;
};
