// The library side of Convra.h: the converter object handed to a host, and the one export.

#include "converter/Convra.h"

#include "converter/Converter.h"
#include "core/SiteSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <string>

namespace {

// Offers TConverter to a host through a reference-counted interface. Convra_create hands out the
// object; its methods turn exceptions into a 0 result plus a text in LastError, and pass id
// translation and progress to the optional owner. Row numbers are narrowed to 32 bits on the way,
// held between 0 and the largest value, so 3000000000 is reported as 2147483647.
std::int32_t Clamp32(qint64 value)
{
    return std::int32_t(std::clamp<qint64>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

// The key table of the stored packets' ciphers comes from the deployment's settings file,
// which travels beside the library.
void LoadSiteSettings()
{
    // Looking up the address of this library's own export gives the library's path, not that of
    // the host program.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&Convra_create), &info) || !info.dli_fname)
        throw std::runtime_error("cannot tell where the library lies, so its site settings cannot be found");
    const QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    SiteSettings::loadProcessSettings(QDir(folder).filePath(QStringLiteral("orlin.conf")));
}

// The destructor is private, so the object can only live on the heap and ends through Release.
class TConvra final : public IConvra
{
public:
    explicit TConvra(IConvra_owner *owner)
        : FOwner(owner)
    {
        // The owner is held for the object's whole life, and the destructor gives this reference
        // back.
        if (FOwner)
            FOwner->AddRef();
    }

    std::int32_t QueryInterface(const ConvraGUID *iid, void **object) override
    {
        if (!object)
            return Convra_E_POINTER;
        *object = nullptr;
        if (!iid || !(*iid == IID_IConvra || *iid == IID_IConvraUnknown))
            return Convra_E_NOINTERFACE;
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        *object = static_cast<IConvra *>(this);
        return Convra_S_OK;
    }

    std::uint32_t AddRef() override { return ++FRefCount; }

    std::uint32_t Release() override
    {
        // The count is kept in a local variable because the members are gone after the delete.
        const std::uint32_t left = --FRefCount;
        if (left == 0)
            delete this;
        return left;
    }

    // A 0 means either no version mark or a failure; LastError is empty in the first case and
    // holds the reason in the second.
    std::uint8_t IsConverted(const char *dbPath) override
    {
        FLastError.clear();
        try {
            if (!dbPath)
                throw std::invalid_argument("no database path given");
            return TConverter().IsConverted(QFile::decodeName(dbPath)) ? 1 : 0;
        } catch (const std::exception &error) {
            FLastError = error.what();
        } catch (...) {
            FLastError = "unknown error";
        }
        return 0;
    }

    std::uint8_t Convert(const char *oldDbPath, const char *newDbPath) override
    {
        FLastError.clear();
        try {
            if (!oldDbPath || !newDbPath)
                throw std::invalid_argument("no database path given");
            // Must come before the conversion, as the packet ciphers take their key table from
            // these settings.
            LoadSiteSettings();
            TConverter converter;
            converter.OnTranslate = [this](const QByteArray &id) {
                return TranslateText(id);
            };
            converter.OnStep = [this](TConverter *, int total, int step) {
                ReportStep(total, step);
            };
            converter.OnRow = [this](TConverter *, qint64 rowCount, qint64 rowNo) {
                ReportRows(rowCount, rowNo);
            };
            converter.OnLog = [](const QString &line) {
                qWarning("%s", qUtf8Printable(line));
            };
            converter.Convert(QFile::decodeName(oldDbPath), QFile::decodeName(newDbPath));
            return 1;
        } catch (const std::exception &error) {
            FLastError = error.what();
        } catch (...) {
            FLastError = "unknown error";
        }
        return 0;
    }

    // The pointer stays valid until the next IsConverted or Convert call, or until the object is
    // released.
    const char *LastError() override { return FLastError.c_str(); }

private:
    ~TConvra()
    {
        if (FOwner)
            FOwner->Release();
    }

    QByteArray TranslateText(const QByteArray &text)
    {
        if (!FOwner)
            return text;
        char buffer[IConvra_owner::TranslateBufferSize];
        std::memset(buffer, 0, sizeof buffer);
        // A result of zero or less means no translation, and the id is kept.
        if (FOwner->Translate(text.constData(), buffer) <= 0)
            return text;
        const void *end = std::memchr(buffer, 0, sizeof buffer);
        if (!end)
            return text; // the owner overran its text: nothing in the buffer can be trusted
        const qsizetype length = static_cast<const char *>(end) - buffer;
        // Text that is terminated but longer than TranslateMaxLength is cut to that length.
        return QByteArray(buffer, std::min<qsizetype>(length, IConvra_owner::TranslateMaxLength));
    }

    void ReportStep(int total, int step)
    {
        if (FOwner)
            FOwner->StepProgress(total, step);
    }

    void ReportRows(qint64 rowCount, qint64 rowNo)
    {
        if (FOwner)
            FOwner->RowProgress(Clamp32(rowCount), Clamp32(rowNo));
    }

    // Starts at zero; Convra_create adds the caller's first reference.
    std::atomic<std::uint32_t> FRefCount{0};
    IConvra_owner *FOwner;
    std::string FLastError;
};

} // namespace

// The variable behind result must hold null or a valid interface on entry, because the old value
// is released once the new one is in place.
extern "C" void Convra_create(IConvra_owner *owner, IConvra **result)
{
    if (!result)
        return;
    try {
        IConvra *created = new TConvra(owner);
        created->AddRef();
        IConvra *previous = *result;
        *result = created;
        if (previous)
            previous->Release();
    } catch (...) {
        // Out of memory: the caller's variable keeps what it held.
    }
}
