#pragma once
// The composite values: a single-value holder, records of named fields, function calls, arrays,
// data sets with typed field definitions and a row cursor, and the two records that also carry
// objects that are never written. A container owns everything stored in it.

#include "remote/Lib/RmtNameList.h"
#include "remote/Lib/RmtScalars.h"
#include "remote/Lib/RmtTypedAccess.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// Holds one value object or nothing (null); transparent in every encoding.
class TRmtAbsValue : public TRmtValueObject
{
public:
    bool AutoCreate = false;
    virtual void SetObject(TRmtValuePtr obj) = 0;
    virtual TRmtValueObject *GetObject() const = 0;
    virtual void Clear() = 0;
};

class TRmtValue : public TRmtAbsValue
{
public:
    TRmtValue() = default;
    explicit TRmtValue(TRmtValuePtr obj)
        : FObject(std::move(obj))
    {}
    const char *ClassName() const override { return "TRmtValue"; }
    // The held object's kind; Null when empty.
    TRmtValueKind GetType() const override;
    bool TypeCheck(std::uint8_t code) const override;
    void CopyFrom(const TRmtValueObject &source) override;
    // A copy of the held object itself, not wrapped (none when null).
    TRmtValuePtr copyOf() const override;
    // Passes the hook to the held object, whose survivor the taker gets.
    TRmtValuePtr Extracted(TRmtValuePtr self) override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    // A held scalar is replaced; a held composite refuses; none frees the held object.
    void SetObject(TRmtValuePtr obj) override;
    void SetObjectCopy(const TRmtValueObject *obj);
    TRmtValueObject *GetObject() const override { return FObject.get(); }
    void Clear() override { FObject.reset(); }

    // A new value read at at; on failure at stays where it was.
    static std::unique_ptr<TRmtValue> FromCode(QByteArrayView data, qsizetype &at);
    // One value that must fill data exactly.
    static std::unique_ptr<TRmtValue> FromCode(QByteArrayView data);
    // A new value read from XML-RPC at at (a whole method response included); on failure at stays
    // where it was.
    static std::unique_ptr<TRmtValue> FromXMLrpc(QByteArrayView data, qsizetype &at);

    bool GetBoolean() const { return RmtAccess::Boolean(FObject.get(), RmtAccess::ValuePrefix); }
    std::int32_t GetInteger() const { return RmtAccess::Integer(FObject.get(), RmtAccess::ValuePrefix); }
    std::uint32_t GetCardinal() const { return RmtAccess::Cardinal(FObject.get(), RmtAccess::ValuePrefix); }
    std::int64_t GetLargeInt() const { return RmtAccess::LargeInt(FObject.get(), RmtAccess::ValuePrefix); }
    TDateTime GetDateTime() const { return RmtAccess::DateTime(FObject.get(), RmtAccess::ValuePrefix); }
    QByteArray GetString() const { return RmtAccess::String(FObject.get(), RmtAccess::ValuePrefix); }
    QString GetWideString() const { return RmtAccess::WideString(FObject.get(), RmtAccess::ValuePrefix); }
    QString GetText() const { return RmtAccess::Text(FObject.get(), RmtAccess::ValuePrefix); }
    QString GetException() const { return RmtAccess::Exception(FObject.get(), RmtAccess::ValuePrefix); }
    TRmtStreamPtr GetByteStream() { return RmtAccess::ByteStream(FObject.get(), RmtAccess::ValuePrefix); }
    TRmtRecord *GetRecord();
    TRmtFunctionInfo *GetFunctionInfo();
    TRmtArray *GetArray();
    TRmtDataSet *GetDataSet();
    bool GetNull() const { return !FObject; }

    void SetBoolean(bool value) { Store<TRmtBooleanValue>(value); }
    void SetText(const QString &value) { Store<TRmtTextValue>(value); }
    void SetException(const QString &value) { Store<TRmtExceptionValue>(value); }
    void SetNull(bool value)
    {
        if (value)
            SetObject(nullptr);
    }
    void SetAsObject(TRmtValuePtr obj) { SetObject(std::move(obj)); }
    TRmtRecord *NewRecord();
    TRmtFunctionInfo *NewFunction(const QString &functionName);
    TRmtArray *NewArray();
    TRmtDataSet *NewDataSet();

private:
    template<class Scalar, class V> void Store(const V &value);
    template<class Container> Container *StoreNew(std::unique_ptr<Container> made);

    TRmtValuePtr FObject;
};

class TRmtAbsRecord : public TRmtValueObject
{
public:
    bool AutoCreate = false;
};

// Named fields in insertion order; names are found with ASCII letters folded.
class TRmtRecord : public TRmtAbsRecord, public TRmtTypedAccess<TRmtRecord, QString>
{
public:
    const char *ClassName() const override { return "TRmtRecord"; }
    TRmtValueKind GetType() const override { return TRmtValueKind::Record; }
    bool TypeCheck(std::uint8_t code) const override { return code == std::uint8_t(GetType()); }
    // Fills this record, which must never have had a field list, with copies of source's fields.
    void CopyFrom(const TRmtValueObject &source) override;
    // Always a plain record, whatever this record's class.
    TRmtValuePtr copyOf() const override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    TRmtValueObject *GetObject(const QString &name) const;
    // See the replace rules in RmtContainers.cpp.
    void SetObject(const QString &name, TRmtValuePtr obj);
    using TRmtTypedAccess::SetAsObject;
    // The 8-bit name read in code page 949.
    void SetAsObject(const QByteArray &name, TRmtValuePtr obj);
    // Hands the field's object out (see TRmtValueObject::Extracted) and leaves the field null.
    TRmtValuePtr Extract(const QString &name);
    virtual void Clear();
    virtual qsizetype GetCount() const { return GetFieldCount(); }
    qsizetype GetFieldCount() const { return FNames.Count(); }
    // Empty when out of range.
    QString GetFieldName(qsizetype index) const;
    bool HasFieldList() const { return FHasList; }
    // By position, so that a name a peer's text repeats is reached too; none when out of range.
    TRmtValueObject *FieldObject(qsizetype index) const;
    // Adds a field even when the name is already there, as reading a peer's text does.
    void AppendField(const QString &name, TRmtValuePtr obj);
    // Takes the field's object out as it is (no extraction hook) and leaves the field null.
    TRmtValuePtr DetachField(qsizetype index);

    // "(name=text; ...)" over the non-null fields.
    QByteArray GetAsString() const;
    QString GetAsText() const;
    QString GetAsWideString() const { return GetAsText(); }

    static std::unique_ptr<TRmtRecord> FromCode(QByteArrayView data, qsizetype &at);
    static std::unique_ptr<TRmtRecord> FromCode(QByteArrayView data);

protected:
    void CheckEmptyForCopy() const;
    void CopyFieldsFrom(const TRmtRecord &source);
    // The field count and the fields, after the head of whatever holds them.
    void ReadFields(TRmtCodeReader &reader);
    void WriteFields(QByteArray &buffer) const;

private:
    TRmtNameList FNames;
    std::vector<TRmtValuePtr> FObjects;
    bool FHasList = false;
};

// A remote function call: the name and the parameters as fields.
class TRmtFunctionInfo : public TRmtRecord
{
public:
    TRmtFunctionInfo() = default;
    explicit TRmtFunctionInfo(const QString &functionName)
        : FunctionName(functionName)
    {}
    const char *ClassName() const override { return "TRmtFunctionInfo"; }
    TRmtValueKind GetType() const override { return TRmtValueKind::FunctionCall; }
    void CopyFrom(const TRmtValueObject &source) override;
    TRmtValuePtr copyOf() const override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;
    void Clear() override;

    QString FunctionName;
};

// A record that also keeps objects by folded name; they are never written or copied.
class TRmtInfo : public TRmtRecord
{
public:
    TRmtInfo() = default;
    TRmtInfo(const TRmtInfo &) = delete;
    TRmtInfo &operator=(const TRmtInfo &) = delete;
    ~TRmtInfo() override;

    const char *ClassName() const override { return "TRmtInfo"; }
    void Clear() override;
    qsizetype GetCount() const override { return GetFieldCount() + GetObjCount(); }

    TRmtObject *GetObj(const QString &name) const;
    // Replaces (releasing the old object) or adds; none removes the entry and hands its object back
    // to the caller without releasing it.
    std::unique_ptr<TRmtObject> SetObj(const QString &name, std::unique_ptr<TRmtObject> obj);
    std::unique_ptr<TRmtObject> SetObj(const QByteArray &name, std::unique_ptr<TRmtObject> obj);
    qsizetype GetObjCount() const { return qsizetype(FObjects.size()); }

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<TRmtObject> object;
    };
    std::vector<Entry> FObjects;
};

// A session of the HTTP transport: its ID, the peer and when it was opened.
class TRmtSession : public TRmtInfo
{
public:
    const char *ClassName() const override { return "TRmtSession"; }

    QByteArray ID;
    QByteArray PeerText;
    TDateTime OpenTime = 0;
};

class TRmtAbsArray : public TRmtValueObject
{
public:
    bool AutoCreate = false;
};

// Items by 0-based index; slots may be null.
class TRmtArray : public TRmtAbsArray, public TRmtTypedAccess<TRmtArray, qsizetype>
{
public:
    const char *ClassName() const override { return "TRmtArray"; }
    TRmtValueKind GetType() const override { return TRmtValueKind::Array; }
    bool TypeCheck(std::uint8_t code) const override { return code == std::uint8_t(GetType()); }
    void CopyFrom(const TRmtValueObject &source) override;
    TRmtValuePtr copyOf() const override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    TRmtValueObject *GetObject(qsizetype index) const;
    // Grows with null slots up to index; clearing the last slot removes it.
    void SetObject(qsizetype index, TRmtValuePtr obj);
    // Takes the item out as it is (no extraction hook) and leaves its slot null.
    TRmtValuePtr Detach(qsizetype index);
    // Adds an item at the end, a null one too (as reading a peer's text does).
    void AppendItem(TRmtValuePtr obj);
    void Clear();
    qsizetype GetCount() const { return qsizetype(FItems.size()); }
    // The item's code, "X=;" for a null or missing item.
    QByteArray GetCode(qsizetype index) const;
    const std::vector<TRmtValuePtr> &Items() const { return FItems; }

    // The items' texts joined without separator.
    QByteArray GetAsString() const;
    QString GetAsText() const;
    QString GetAsWideString() const { return GetAsText(); }

private:
    std::vector<TRmtValuePtr> FItems;
    bool FHasList = false;
};

// The state of a data set: field definitions, rows, and the current row, whose fields it reads and
// writes by name. It is never written, read or copied by itself.
class TRmtDataRow : public TRmtAbsRecord, public TRmtTypedAccess<TRmtDataRow, QString>
{
public:
    const char *ClassName() const override { return "TRmtDataRow"; }
    void CopyFrom(const TRmtValueObject &source) override;
    TRmtValueKind GetType() const override;
    bool TypeCheck(std::uint8_t code) const override;
    void from_Code(TRmtCodeReader &reader) override;
    TRmtValuePtr copyOf() const override;
    void to_Code(QByteArray &buffer) const override;
    virtual void Clear();

    // The field of the current row, none outside the rows.
    TRmtValueObject *GetObject(const QString &name) const;
    // Defines an unknown field and creates the current row as needed; a first store types the field.
    void SetObject(const QString &name, TRmtValuePtr obj);

    qsizetype GetFieldCount() const { return FFields.Count(); }
    QString GetFieldName(qsizetype index) const;
    TRmtFieldTypes GetFieldType(const QString &name) const;
    void SetFieldType(const QString &name, TRmtFieldTypes type);
    std::int32_t GetFieldSize(const QString &name) const;
    void SetFieldSize(const QString &name, std::int32_t size);
    bool GetFieldRequired(const QString &name) const;
    void SetFieldRequired(const QString &name, bool value);

    qsizetype GetRowCount() const { return qsizetype(FRows.size()); }
    qsizetype GetRow() const { return FRow; }
    // -1 (before the first row) and any larger index are taken as they are.
    void SetRow(qsizetype index);
    void First() { FRow = 0; }
    void Next();
    void Last() { FRow = FRows.empty() ? 0 : GetRowCount() - 1; }
    bool GetEOF() const { return FRows.empty() || FRow >= GetRowCount(); }
    // An empty row at the current row (or rows appended up to it).
    void Insert();
    void Append();
    void Delete();

    // The row's items in field order; none for an empty row or out of range.
    const TRmtArray *RowArray(qsizetype index) const;
    // True once definitions or rows were given (a reader must start from an unused data set).
    bool InUse() const { return FFields.Count() > 0 || !FRows.empty(); }
    // A definition as a peer's text gives it, and a row of items in field order (none: empty row).
    void AddFieldDefinition(const QString &name, TRmtFieldTypes type, std::int32_t size, bool required);
    void AppendRowArray(std::unique_ptr<TRmtArray> row);

    // Each row as "(name=text; ...)" followed by CR LF.
    QByteArray GetAsString() const;
    QString GetAsText() const;
    QString GetAsWideString() const { return GetAsText(); }

protected:
    TRmtDataRow() = default;
    [[noreturn]] void NotAvailable(const char *operation) const;
    qsizetype DefineField(const QString &name);

    TRmtNameList FFields;
    std::vector<TRmtFieldTypes> FTypes;
    std::vector<std::int32_t> FSizes;
    std::vector<bool> FRequired;
    std::vector<std::unique_ptr<TRmtArray>> FRows;
    bool FHasRows = false;
    qsizetype FRow = 0;
};

class TRmtDataSet : public TRmtDataRow
{
public:
    TRmtDataSet() = default;
    const char *ClassName() const override { return "TRmtDataSet"; }
    TRmtValueKind GetType() const override { return TRmtValueKind::DataSet; }
    bool TypeCheck(std::uint8_t code) const override { return code == std::uint8_t(GetType()); }
    void CopyFrom(const TRmtValueObject &source) override;
    TRmtValuePtr copyOf() const override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;
    // Empties the definitions and rows; the current row keeps its index.
    void Clear() override;

    static std::unique_ptr<TRmtDataSet> FromCode(QByteArrayView data, qsizetype &at);
    static std::unique_ptr<TRmtDataSet> FromCode(QByteArrayView data);
};

#include "remote/Lib/RmtTypedAccessImpl.h"
