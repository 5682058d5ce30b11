#pragma once
// Page 5 ("소리"): the clip of each of the eight events (none, built-in or a file of the user),
// played on request, and the volume of the program's sounds, which changes at once.

#include "contacts/options/OptionPage.h"

class QTreeWidget;
class QTreeWidgetItem;

class TOptionSoundPage final : public TOptionPage
{
    Q_OBJECT
public:
    enum { SourceNone = 0, SourceBuiltIn = 1, SourceFile = 2 };

    TOptionSoundPage(const TOptionEnvironment &environment, QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;

    QCheckBox *Chb_UseSound;
    QTreeWidget *Lv_Sound;
    QComboBox *Cb_SoundSelect;
    QPushButton *MImg_SoundPlay, *MImg_SoundFind;
    QSlider *Tbar_Sound;

    void Cb_SoundSelectChange(int item);
    void MImg_SoundPlayClick();
    void MImg_SoundFindClick();

private:
    // The item of the sound combo that a row's "경로" text names.
    int SourceOfText(const QString &path) const;
    void EnableSoundControls();
    void RowSelected();

    TOptionEnvironment FEnvironment;
    QStringList FBuiltInNames;
    bool FLoggedIn = false;
};
