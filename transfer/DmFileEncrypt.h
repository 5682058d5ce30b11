#pragma once
// TDmFileEncrypt: the ".enc1" file format. An ".enc1" file is 8 salt bytes, 16 bytes of
// initialisation vector, then the plain file enciphered with AES-256 (key: SHA-256 of the salt
// followed by the password bytes) in the chaining of core/Cipher128.h, exactly as long as the
// plain file. Nothing in the file proves the password; the extension alone marks the format.
//
// The module keeps no state between calls, so any thread may call it at any time; two calls must
// not write the same target. Every operation sets Failed and ResultText on every path: the result
// path on success, the error text on failure. Targets are written under a temporary name beside
// them and renamed when complete, so a failure never leaves a partial file under the final name.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TDmFileEncrypt : public QObject
{
public:
    // Encryption types: the index into EncryptFileExts.
    enum : quint8 { etNone = 0, etRijndael = 1 };
    static const QStringList EncryptFileExts; // "", ".enc1"

    static constexpr int SaltBytes = 8;
    static constexpr int IvBytes = 16;
    static constexpr int HeaderBytes = SaltBytes + IvBytes;
    static constexpr int PieceBytes = 8192;

    explicit TDmFileEncrypt(QObject *parent = nullptr);
    ~TDmFileEncrypt() override;

    void EncryptFileRijndael(const QString &password, const QString &sourceFile, const QString &targetFile,
                             bool &failed, QString &resultText) const;
    // stopRequested, when set, is asked before each piece: true abandons the target (nothing is
    // left under its name) and fails with "Cancelled".
    void DecryptFileRijndael(const QString &password, const QString &encryptedFile, const QString &targetFile,
                             bool &failed, QString &resultText, const std::function<bool()> &stopRequested = {}) const;
    // Type 0 writes nothing and hands back the given file; an unknown type fails.
    void EncryptFile(quint8 type, const QString &password, const QString &sourceFile, const QString &targetFile,
                     bool &failed, QString &resultText) const;
    void DecryptFile(quint8 type, const QString &password, const QString &encryptedFile, const QString &targetFile,
                     bool &failed, QString &resultText, const std::function<bool()> &stopRequested = {}) const;

    // The type whose extension is the last one of fileName's name part (ignoring case); 0 if none.
    static quint8 GetEncryptTypeByFileExt(const QString &fileName);
    static QString GetFileExtByEncryptType(quint8 type);
    // Upload names carry their password: "<id>_<code>(<n>).enc1" gives <code>. Empty for a name
    // that is not ".enc1" or has no "_".
    static QString GetPasswordFromFileName(const QString &fileName);

    // Source of salt and vector bytes: the system's cryptographic generator; tests inject bytes.
    std::function<QByteArray(int count)> RandomBytes;
    // Called before each piece is deciphered, when set: tests slow a large file down.
    std::function<void()> BeforeDecipherPiece;
};

// The program's one instance, created and freed by the main window; null while none.
extern TDmFileEncrypt *DmFileEncrypt;
