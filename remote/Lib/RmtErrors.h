#pragma once
// The exceptions of the remote-control wire layer. Each carries its message only; the texts are
// part of what peers and logs show, so they are kept exactly.

#include <QString>
#include <stdexcept>

class ERmtError : public std::runtime_error
{
public:
    explicit ERmtError(const QString &message)
        : std::runtime_error(message.toStdString())
        , FMessage(message)
    {}
    const QString &Message() const { return FMessage; }
    // The class name, as a composite's write error quotes it.
    virtual const char *ClassName() const = 0;

private:
    QString FMessage;
};

// Malformed data and misuse of the value model.
class ERmtInfo : public ERmtError
{
public:
    using ERmtError::ERmtError;
    const char *ClassName() const override { return "ERmtInfo"; }
};

// A refused conversion between value types, or a text that is no number or date.
class EConvertError : public ERmtError
{
public:
    using ERmtError::ERmtError;
    const char *ClassName() const override { return "EConvertError"; }
};

// Linked objects: no active manager, unknown IDs.
class ERmtObjectLinks : public ERmtError
{
public:
    using ERmtError::ERmtError;
    const char *ClassName() const override { return "ERmtObjectLinks"; }
};

// The class library's plain exception, for errors that have no class of their own.
class ERmtPlain : public ERmtError
{
public:
    using ERmtError::ERmtError;
    const char *ClassName() const override { return "Exception"; }
};
