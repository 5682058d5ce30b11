/*
 * Builds a row of controls for each notice source in a range and carries its values between the
 * controls and the option settings. The constructor fills FRows; the other methods walk it and use
 * the row's Index both for the source table and for the arrays in the settings. ChangeLoginState
 * and Reset only change what is shown, and Store writes it to the settings.
 */
#include "contacts/options/NoticeSourceRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const int AutomaticItem = 0; // "자동": the window closes by itself
} // namespace

TNoticeSourceRows::TNoticeSourceRows(QWidget *page, QVBoxLayout *layout, int first, int last)
{
    // The range is not checked here: first and last must be valid places in NoticeSources.
    for (int i = first; i <= last; ++i) {
        const TNoticeSource &source = NoticeSources[i];
        const QString name = QLatin1String(source.ControlName);
        auto *row = new QHBoxLayout;
        auto *view = new QCheckBox(QString::fromUtf8(source.Caption), page);
        view->setObjectName(QStringLiteral("Chb_Notify2_") + name);
        auto *autoClose = new QComboBox(page);
        autoClose->setObjectName(QStringLiteral("Cb_Notify2_") + name);
        autoClose->addItems({QStringLiteral("자동"), QStringLiteral("수동")});
        auto *time = new QLineEdit(page);
        time->setObjectName(QStringLiteral("Edt_Notify2_Time_") + name);
        time->setMaximumWidth(50);
        // textEdited comes from typing only, so the setText below does not call this again. Empty
        // text is let through, so the user can clear the field and type a new number. -1 lies
        // outside 1 to 999 and so marks refused text.
        QObject::connect(time, &QLineEdit::textEdited, time, [time](const QString &text) {
            if (!text.isEmpty() && OptionRules::NumberOr(text, 1, 999, -1) < 0)
                time->setText(QString::number(DefaultSeconds));
        });
        row->addWidget(view, 1);
        row->addWidget(autoClose);
        row->addWidget(time);
        row->addWidget(new QLabel(QStringLiteral("초"), page));
        layout->addLayout(row);
        FRows.push_back({i, view, autoClose, time});
    }
}

void TNoticeSourceRows::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    for (const TRow &row : FRows) {
        const bool active = NoticeSourceActive(row.Index);
        // The casts give the list one element type, which the loop needs.
        for (QWidget *w : {static_cast<QWidget *>(row.View), static_cast<QWidget *>(row.AutoClose),
                           static_cast<QWidget *>(row.Time)})
            w->setEnabled(active && loggedIn);
        if (loggedIn) {
            row.View->setChecked(active && s.NotifyView[row.Index]);
            row.AutoClose->setCurrentIndex(s.NotifyAutoClose[row.Index] ? AutomaticItem : 1);
            row.Time->setText(QString::number(s.NotifyAutoCloseTime[row.Index]));
        } else {
            // Logged out, the row shows defaults instead of the stored values, and the controls
            // are disabled.
            row.View->setChecked(active);
            row.AutoClose->setCurrentIndex(AutomaticItem);
            row.Time->setText(QString::number(DefaultSeconds));
        }
    }
}

void TNoticeSourceRows::Store(TOptionSettings &s) const
{
    for (const TRow &row : FRows) {
        const bool active = NoticeSourceActive(row.Index);
        s.NotifyView[row.Index] = active && row.View->isChecked();
        // An inactive source is stored as neither shown nor closing by itself, whatever its row
        // shows; its seconds are still taken from the field.
        s.NotifyAutoClose[row.Index] = active && row.AutoClose->currentIndex() == AutomaticItem;
        s.NotifyAutoCloseTime[row.Index] = OptionRules::NumberOr(row.Time->text(), 1, 999, DefaultSeconds);
    }
}

void TNoticeSourceRows::Reset()
{
    for (const TRow &row : FRows) {
        // Only this one source comes back checked, unlike the logged-out view, which checks each
        // active source.
        row.View->setChecked(QLatin1String(NoticeSources[row.Index].ControlName) == QLatin1String("Saeall_MW"));
        row.AutoClose->setCurrentIndex(AutomaticItem);
        row.Time->setText(QString::number(DefaultSeconds));
    }
}
