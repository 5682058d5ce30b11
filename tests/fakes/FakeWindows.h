#pragma once
// Stand-in windows of the recording fakes: plain hidden widgets named "<Class>#<n>" (counted per
// class), so that a call log names the window it was made on. A test may delete one to play a
// window that closed itself; the rest go with the fake.

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <vector>

class FakeWindows
{
public:
    FakeWindows() = default;
    FakeWindows(const FakeWindows &) = delete;
    FakeWindows &operator=(const FakeWindows &) = delete;
    ~FakeWindows()
    {
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
    }

    QWidget *Make(const char *className)
    {
        auto *w = new QWidget;
        const QString name = QLatin1String(className);
        w->setObjectName(QStringLiteral("%1#%2").arg(name).arg(++made[name]));
        windows.emplace_back(w);
        return w;
    }
    // The windows still open, oldest first.
    std::vector<QWidget *> Open() const
    {
        std::vector<QWidget *> open;
        for (const QPointer<QWidget> &w : windows)
            if (w)
                open.push_back(w);
        return open;
    }

private:
    std::vector<QPointer<QWidget>> windows;
    QHash<QString, int> made;
};
