#pragma once
// The operating-system facts the login report and the about box show: gathered once, formatted
// by one pure function from a record so every table of names can be checked with any values.

#include <QString>

// What the system reports about itself.
struct TOSFacts
{
    // Windows: "Microsoft "; other systems give their own product name and no maker.
    QString Maker;
    // Other systems: the product name as the system names itself (os-release).
    QString OwnName;
    quint32 Major = 0, Minor = 0, Build = 0;
    QString ServicePack; // the CSD text, at most 128 characters
    bool Workstation = true;
    quint32 SuiteMask = 0;
    quint32 ProductType = 0; // GetProductInfo's answer for 6.x
    quint16 Architecture = 0xFFFF;
    bool Windows = true;
};

struct TOSTable
{
    QString Maker;
    QString ProductName;
    QString ServicePack;
    QString Major, Minor, Build;
    QString Architecture;
};

// The Windows suite bits the names depend on.
enum : quint32 {
    SuiteEnterprise = 0x0002,
    SuiteDatacenter = 0x0080,
    SuitePersonal = 0x0200,
    SuiteBlade = 0x0400,
    SuiteComputeServer = 0x4000,
};

TOSTable FormatOSTable(const TOSFacts &facts);
// This system's facts: os-release for the name, uname for the version and the machine.
TOSFacts GatherOSFacts();
// The system's table, gathered on first use.
const TOSTable &OSTable();
// "<maker><product name>" CR LF "(Version major.minor build <build> <service pack>)".
QString GetWindowsVersionText(const TOSTable &table);
QString GetWindowsVersionText();
