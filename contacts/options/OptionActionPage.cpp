/*
 * Offers the main window's transparency and the magnet effect. The two travel differently: the
 * transparency is read from the main window and applied to it directly, while the magnet flag goes
 * through the settings in Load and Store.
 */
#include "contacts/options/OptionActionPage.h"

#include "core/RegInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

TOptionActionPage::TOptionActionPage(const TOptionEnvironment &environment, QWidget *parent)
    : TOptionPage("TS_Action", parent)
    , FEnvironment(environment)
{
    Pnl_Transparent = new QWidget(this);
    Pnl_Transparent->setObjectName(QStringLiteral("Pnl_Transparent"));
    auto *row = new QHBoxLayout(Pnl_Transparent);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("투명도"), Pnl_Transparent));
    Tbar_Transparent = MakeBar("Tbar_Transparent", 200);
    Tbar_Transparent->setParent(Pnl_Transparent);
    row->addWidget(Tbar_Transparent, 1);
    Column->addWidget(Pnl_Transparent);
    Chb_Magnetic = AddCheck(Column, "Chb_Magnetic", QStringLiteral("메신저 창을 화면 가장자리로 옮기면 자석 효과"));
    Column->addStretch(1);
}

void TOptionActionPage::Load(const TOptionSettings &s)
{
    // The cast gives null both without a main window and for one that is no widget; the bar then
    // shows 200.
    if (auto *main = dynamic_cast<QWidget *>(FEnvironment.Context.Main))
        Tbar_Transparent->setValue(TRegInfo::GetFormTransparent(*main));
    else
        Tbar_Transparent->setValue(200);
    Chb_Magnetic->setChecked(s.Magnetic);
    // Connected after the first value: opening the window changes nothing.
    connect(Tbar_Transparent, &QSlider::valueChanged, this, [this](int value) {
        if (FEnvironment.Context.Main)
            FEnvironment.Context.Main->ApplyTransparency(value);
    });
}

// Const for the page, yet it acts on the main window: the bar's value is applied there and not
// written to the settings. The login state makes no difference.
void TOptionActionPage::Store(TOptionSettings &s, bool) const
{
    s.Magnetic = Chb_Magnetic->isChecked();
    if (FEnvironment.Context.Main)
        FEnvironment.Context.Main->ApplyTransparency(Tbar_Transparent->value());
}

void TOptionActionPage::Reset()
{
    // Once Load has connected the bar, a changed value reaches the main window at once; the check
    // box below waits for Store.
    Tbar_Transparent->setValue(200);
    Chb_Magnetic->setChecked(true);
}
