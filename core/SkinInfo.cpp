/*
 * Builds the list of skins, a built-in entry first and then the libraries whose description
 * carries the expected identification text, and serves the pictures of the chosen one. A scan
 * loads a library only long enough to copy its description and version; LoadSkin later loads the
 * chosen file again, checks it again and keeps it as FModule. LoadPicture asks FModule first and
 * falls back to the program's resources. FCurrent points into FSkins and stays null until LoadSkin
 * runs, since construction only fills the list.
 */
#include "core/SkinInfo.h"

#include "core/AppInfo.h"
#include "core/Cp949.h"
#include "core/SiteSettings.h"
#include "core/SkinDllInfo.h"
#include "core/UserInfo.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QtEndian>

// Stands outside the namespace below because Q_INIT_RESOURCE declares a function that must be
// found at global scope.
static void InitSkinResources()
{
    // The pictures live in this static library; make sure the linker keeps them.
    Q_INIT_RESOURCE(skin);
}

namespace {

// Stored with red in the lowest byte: 0xDCB788 is red 0x88, green 0xB7, blue 0xDC.
const quint32 BuiltInColours[SkinDll::ColourCount] = {0xF2F2F2, 0xDCB788, 0xDCB788, 0xDCB788, 0xE7BA9E,
                                                      0xFFFFFF, 0x808080, 0xDDDDDD, 0x222222, 0xDDDDDD,
                                                      0x808080, 0xFFFFFF, 0xFFFFFF, 0xFF8000};

// Points into the array's own buffer, so the result is good only while the array lives unchanged.
const unsigned char *Bytes(const QByteArray &info)
{
    return reinterpret_cast<const unsigned char *>(info.constData());
}

// Time and size are part of the key so that a rejection ends when the file is replaced: the new
// file gets another key and another try.
QString RejectKey(const QString &path)
{
    const QFileInfo file(path);
    return file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.lastModified().toMSecsSinceEpoch()) +
           QLatin1Char('|') + QString::number(file.size());
}

// "1.2.3.4" -> "1.2.3".
QString WithoutBuild(const QString &version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    // Shorter versions pass through as they are: "1.2" stays "1.2".
    while (parts.size() > 3)
        parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

} // namespace

QByteArray TSkinDllInfoEx::Identification() const
{
    if (Info.size() < SkinDll::InfoSize)
        return {};
    // The text is stored with a length byte in front. Reading it as unsigned keeps lengths above
    // 127 from turning negative.
    const int length = quint8(Info[SkinDll::IdentificationOffset]);
    return Info.mid(SkinDll::IdentificationOffset + 1, length);
}

// A description that is too short gives -1, which keeps it apart from the built-in skin's 0.
qint32 TSkinDllInfoEx::SkinId() const
{
    return Info.size() < SkinDll::InfoSize ? -1 : SkinDll::GetInt32(Bytes(Info) + SkinDll::SkinIdOffset);
}

QString TSkinDllInfoEx::SkinName() const
{
    if (Info.size() < SkinDll::InfoSize)
        return {};
    // Capped at the field's size so that a large length byte cannot pull the bytes of later fields
    // into the name.
    const int length = qMin<int>(quint8(Info[SkinDll::SkinNameOffset]), SkinDll::SkinNameMaxLength);
    return Cp949::toUnicode(Info.mid(SkinDll::SkinNameOffset + 1, length));
}

quint32 TSkinDllInfoEx::Colour(int index) const
{
    if (index < 1 || index > SkinDll::ColourCount || Info.size() < SkinDll::InfoSize)
        return 0;
    // Indexes start at 1, so colour 1 lies at ColoursOffset and colour 14 at 4 * 13 = 52 bytes
    // after it.
    return quint32(SkinDll::GetInt32(Bytes(Info) + SkinDll::ColoursOffset + 4 * (index - 1)));
}

// An index outside the range comes out as black, because Colour returns 0 for it.
QColor TSkinDllInfoEx::Color(int index) const
{
    const quint32 bgr = Colour(index);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QByteArray TSkinDllInfoEx::ColourBlock() const
{
    return Info.mid(SkinDll::ColoursOffset, 4 * SkinDll::ColourCount);
}

TSkinInfo::TSkinInfo(const QString &appDir, const QByteArray &identificationText)
    : FSkinFolder(QDir(appDir).filePath(QStringLiteral("skin")))
    , FIdentification(identificationText)
{
    // The built-in entry must be in the list before LoadSkin is used, whose fallback looks up
    // number 0.
    AddDefaultSkin();
    ScanSkins(QString(), nullptr, true);
}

TSkinInfo::TSkinInfo()
    : TSkinInfo(AppInfo.AppDir, SiteSettings::process().identificationText())
{}

// The chosen library stays loaded to the end of the process (pictures taken from it may still
// be in use): destroying a QLibrary does not unload it.
TSkinInfo::~TSkinInfo() = default;

// FileName stays empty, so LoadSkin tries no library for this entry and reaches it through its
// fallback.
TSkinDllInfoEx TSkinInfo::DefaultSkin(const QByteArray &identificationText)
{
    TSkinDllInfoEx entry;
    entry.Info = QByteArray(SkinDll::InfoSize, '\0');
    SkinDll::WriteInfo(reinterpret_cast<unsigned char *>(entry.Info.data()), identificationText.constData(), 0,
                       Cp949::fromUnicode(QStringLiteral("기본 스킨")).constData(), 5, 6, BuiltInColours);
    return entry;
}

void TSkinInfo::AddDefaultSkin()
{
    AddSkin(DefaultSkin(FIdentification));
}

// Each entry has its own allocation, so pointers from FindSkin and FCurrent survive growth of the
// vector. Duplicate numbers are not checked here; ScanSkins does that before calling.
void TSkinInfo::AddSkin(const TSkinDllInfoEx &Entry)
{
    FSkins.push_back(std::make_unique<TSkinDllInfoEx>(Entry));
}

void TSkinInfo::UpdateSkin(const TSkinDllInfoEx &Entry)
{
    TSkinDllInfoEx *found = FindSkin(Entry.SkinId());
    if (!found)
        return;
    // The name, file and version change; the colours stay those of the first entry.
    const int nameSpan = 1 + SkinDll::SkinNameMaxLength;
    // The span covers the length byte and the whole text field, so no rest of a longer old name is
    // left behind.
    found->Info.replace(SkinDll::SkinNameOffset, nameSpan, Entry.Info.mid(SkinDll::SkinNameOffset, nameSpan));
    found->FileName = Entry.FileName;
    found->FileVersion = Entry.FileVersion;
}

void TSkinInfo::DeleteSkin(int Index)
{
    if (Index < 0 || Index >= int(FSkins.size()))
        return;
    // Must come before the erase, which destroys the entry and would leave FCurrent dangling.
    if (FSkins[Index].get() == FCurrent)
        FCurrent = nullptr;
    FSkins.erase(FSkins.begin() + Index);
}

TSkinDllInfoEx *TSkinInfo::FindSkin(qint32 SkinId) const
{
    for (const auto &entry : FSkins)
        if (entry->SkinId() == SkinId)
            return entry.get();
    return nullptr;
}

// Fills entry only when the library is accepted; on failure the caller's record is untouched.
bool TSkinInfo::ReadLibrary(const QString &path, TSkinDllInfoEx &entry)
{
    // Rejected files are skipped before loading, because loading alone already runs a library's
    // start-up code.
    if (!QFileInfo::exists(path) || FRejected.contains(RejectKey(path)))
        return false;
    QLibrary library(path);
    if (!library.load())
        return false;
    auto getInfo = reinterpret_cast<SkinDll::GetSkinDllInfoFn>(library.resolve(SkinDll::InfoExport));
    bool accepted = false;
    if (getInfo) {
        QByteArray info(SkinDll::InfoSize, '\0');
        getInfo(reinterpret_cast<unsigned char *>(info.data()));
        TSkinDllInfoEx candidate;
        candidate.Info = info;
        // The length byte and the text must both match.
        accepted = quint8(info[0]) == FIdentification.size() && candidate.Identification() == FIdentification;
        if (accepted) {
            auto getVersion =
                reinterpret_cast<SkinDll::GetSkinDllFileVersionFn>(library.resolve(SkinDll::VersionExport));
            candidate.FileName = QFileInfo(path).absoluteFilePath();
            // Copied into a QString while the library is still loaded, since the returned text may
            // lie in its memory.
            candidate.FileVersion = getVersion ? WithoutBuild(QString::fromLatin1(getVersion())) : QString();
            entry = candidate;
        } else {
            FRejected.insert(RejectKey(path));
        }
    }
    library.unload();
    return accepted;
}

void TSkinInfo::ScanSkins(const QString &FileName, TSkinDllInfoEx *OutRecord, bool AddToList)
{
    // An empty FileName afterwards tells the caller that no library was accepted.
    if (OutRecord)
        OutRecord->FileName.clear();
    QStringList paths;
    if (!FileName.isEmpty()) {
        paths << FileName;
    } else {
        const QDir folder(FSkinFolder);
        // Sorting by name makes the outcome repeatable when two libraries share a number: if a.so
        // and b.so both report 7, the entry keeps the colours of a.so and takes name, file and
        // version from b.so.
        const QStringList names =
            folder.entryList({QStringLiteral("*.so"), QStringLiteral("*.dll"), QStringLiteral("*.dylib")},
                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : names)
            paths << folder.filePath(name);
    }
    for (const QString &path : paths) {
        TSkinDllInfoEx entry;
        if (!ReadLibrary(path, entry))
            continue;
        if (OutRecord)
            *OutRecord = entry;
        if (AddToList) {
            if (FindSkin(entry.SkinId()))
                UpdateSkin(entry);
            else
                AddSkin(entry);
        }
    }
}

void TSkinInfo::UnloadModule()
{
    if (FModule) {
        // The explicit unload is needed because resetting the pointer only destroys the QLibrary
        // object.
        FModule->unload();
        FModule.reset();
    }
}

void TSkinInfo::LoadSkin(qint32 SkinId)
{
    // The old library goes first, so a null FModule further down means that the new one was not
    // taken.
    UnloadModule();
    TSkinDllInfoEx *entry = FindSkin(SkinId);
    if (entry && !entry->FileName.isEmpty() && QFileInfo::exists(entry->FileName) &&
        !FRejected.contains(RejectKey(entry->FileName))) {
        auto library = std::make_unique<QLibrary>(entry->FileName);
        if (library->load()) {
            // The file may have been replaced since the scan: it must still describe itself
            // as this skin before anything else of it is used.
            auto getInfo = reinterpret_cast<SkinDll::GetSkinDllInfoFn>(library->resolve(SkinDll::InfoExport));
            TSkinDllInfoEx check;
            check.Info = QByteArray(SkinDll::InfoSize, '\0');
            if (getInfo)
                getInfo(reinterpret_cast<unsigned char *>(check.Info.data()));
            // The number is compared too, so a file now holding a different skin with the same
            // identification is refused.
            if (getInfo && check.Identification() == FIdentification && check.SkinId() == SkinId) {
                FModule = std::move(library);
            } else {
                if (getInfo)
                    FRejected.insert(RejectKey(entry->FileName));
                library->unload();
            }
        }
    }
    // Reached both when the built-in skin is asked for and when a library could not be used.
    if (!FModule) {
        if (UserInfo)
            UserInfo->UseSkinID = 0;
        entry = FindSkin(0);
    } else if (UserInfo) {
        UserInfo->UseSkinID = SkinId;
    }
    FCurrent = entry;
}

QPixmap TSkinInfo::LoadPicture(const QString &name) const
{
    if (FModule) {
        auto getResource = reinterpret_cast<SkinDll::GetSkinResourceFn>(FModule->resolve(SkinDll::ResourceExport));
        const unsigned char *data = nullptr;
        int size = 0;
        const QByteArray latin = name.toLatin1();
        if (getResource && getResource(latin.constData(), &data, &size) == 1 && data && size > 0) {
            QPixmap picture;
            // Data that cannot be decoded falls through to the built-in picture, as does a name
            // the library lacks, so a skin may replace just some pictures.
            if (picture.loadFromData(data, uint(size)))
                return picture;
        }
    }
    return BuiltInPicture(name);
}

QPixmap TSkinInfo::BuiltInPicture(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    // The comma expression registers the resources once, on the first cache miss and before the
    // first ":/skin/" path is opened.
    static const bool initialised = (InitSkinResources(), true);
    Q_UNUSED(initialised);
    QPixmap picture(QStringLiteral(":/skin/") + name + QStringLiteral(".png"));
    // A name without a picture is cached as a null pixmap, so it is not looked up again.
    cache.insert(name, picture);
    return picture;
}
