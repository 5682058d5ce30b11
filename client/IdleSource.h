#pragma once
// How long the person has not touched keyboard or mouse, for the automatic away state and
// lock. The program reads it from the X screen-saver extension; tests use a fake.

#include <QtGlobal>

class IdleSource
{
public:
    virtual ~IdleSource() = default;
    // Starts watching; false when no idle time can be had (no display, no extension).
    virtual bool Install() = 0;
    virtual void Remove() = 0;
    virtual bool Installed() const = 0;
    // Milliseconds since the last input; 0 while not installed.
    virtual qint64 IdleMs() const = 0;
};

// The X server's own count of input-free time.
class XScreenSaverIdleSource final : public IdleSource
{
public:
    XScreenSaverIdleSource() = default;
    ~XScreenSaverIdleSource() override;
    XScreenSaverIdleSource(const XScreenSaverIdleSource &) = delete;
    XScreenSaverIdleSource &operator=(const XScreenSaverIdleSource &) = delete;

    bool Install() override;
    void Remove() override;
    bool Installed() const override { return FDisplay != nullptr; }
    qint64 IdleMs() const override;

private:
    void *FDisplay = nullptr; // Display *, kept out of this header so X macros stay out of Qt code
};
