#pragma once
// Page 1 (no button of its own): the main window's transparency, applied while the bar moves,
// and the magnet effect at the screen edges.

#include "contacts/options/OptionPage.h"

class TOptionActionPage final : public TOptionPage
{
    Q_OBJECT
public:
    TOptionActionPage(const TOptionEnvironment &environment, QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;

    QWidget *Pnl_Transparent;
    QSlider *Tbar_Transparent;
    QCheckBox *Chb_Magnetic;

private:
    TOptionEnvironment FEnvironment;
};
