#pragma once
// The rows of a run of notice sources: show the notice window, close it by itself or not, and
// after how many seconds. Two pages carry the 21 sources between them. Inactive sources are
// always off and disabled; the active ones are offered only while logged in.

#include "contacts/options/OptionSettings.h"

#include <QObject>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

class TNoticeSourceRows
{
public:
    static constexpr int DefaultSeconds = 5;

    // Builds the rows of sources first..last (inclusive) into layout on page.
    TNoticeSourceRows(QWidget *page, QVBoxLayout *layout, int first, int last);

    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn);
    void Store(TOptionSettings &settings) const;
    void Reset();

private:
    struct TRow
    {
        int Index;
        QCheckBox *View;
        QComboBox *AutoClose;
        QLineEdit *Time;
    };
    std::vector<TRow> FRows;
};
