/*
 * The base of the option pages: it installs one vertical layout and offers small factories for the
 * controls in it. The Add functions create a control, name it and append it to the given layout,
 * while the Make functions leave the placing to the caller, who usually puts the control in a row
 * with others.
 */
#include "contacts/options/OptionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TOptionPage::TOptionPage(const char *sheetName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QLatin1String(sheetName));
    // Constructing the layout with the page as parent installs it there, and the page then owns
    // it.
    Column = new QVBoxLayout(this);
    Column->setContentsMargins(8, 8, 8, 8);
    Column->setSpacing(5);
}

QCheckBox *TOptionPage::AddCheck(QVBoxLayout *layout, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
}

QComboBox *TOptionPage::AddCombo(QVBoxLayout *layout, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    layout->addWidget(combo);
    return combo;
}

QPushButton *TOptionPage::AddButton(QVBoxLayout *layout, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

QLabel *TOptionPage::AddLabel(QVBoxLayout *layout, const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QSlider *TOptionPage::MakeBar(const char *name, int maximum)
{
    auto *bar = new QSlider(Qt::Horizontal, this);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, maximum);
    bar->setTickPosition(QSlider::NoTicks);
    return bar;
}

QLineEdit *TOptionPage::MakeNumberEdit(const char *name, int lo, int hi, int fallback)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(60);
    // textEdited fires only for typing by the user, so the setText below does not run this handler
    // again. Using the edit as context ends the connection together with it.
    connect(edit, &QLineEdit::textEdited, edit, [edit, lo, hi, fallback](const QString &text) {
        // The -1 marks a rejected text, which works as long as lo is not negative. With 1..999,
        // "50" stays, while "1000" or "abc" yields -1 and is replaced by the fallback.
        if (!text.isEmpty() && OptionRules::NumberOr(text, lo, hi, -1) < 0)
            edit->setText(QString::number(fallback));
    });
    return edit;
}
