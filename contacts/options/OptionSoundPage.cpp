/*
 * Shows the event sounds as rows of name and path and lets the user choose no sound, the built-in
 * one or a file for each. The text in the path column is the only record of a row's choice: Load
 * writes it, the combo and the file dialog change it, and SourceOfText turns it back into a source
 * for Store. Login changes and the check box go through EnableSoundControls to RowSelected, which
 * settles the lower controls. The volume bar bypasses the settings and acts on the player and the
 * playback line at once.
 */
#include "contacts/options/OptionSoundPage.h"

#include "core/SoundInfo.h"
#include "core/uMyDialogs.h"
#include "platform/Audio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int PathColumn = 1;
} // namespace

TOptionSoundPage::TOptionSoundPage(const TOptionEnvironment &environment, QWidget *parent)
    : TOptionPage("TS_Sound", parent)
    , FEnvironment(environment)
{
    // A built-in row shows just the combo's caption, so the real sound names are kept here by row
    // index for playing and storing.
    TSoundInfo defaults;
    defaults.SetDefaults();
    for (int i = 0; i < TSoundInfo::ItemCount; ++i)
        FBuiltInNames << defaults.Item(i).SoundName;

    // The caption is negative: a checked box means UseSound is false, so Load and Store both
    // invert it.
    Chb_UseSound = AddCheck(Column, "Chb_UseSound", QStringLiteral("소리 효과 사용하지 않음"));
    Lv_Sound = new QTreeWidget(this);
    Lv_Sound->setObjectName(QStringLiteral("Lv_Sound"));
    Lv_Sound->setHeaderLabels({QStringLiteral("이벤트"), QStringLiteral("경로")});
    Lv_Sound->setRootIsDecorated(false);
    Lv_Sound->header()->setStretchLastSection(true);
    Lv_Sound->setColumnWidth(0, 220);
    Column->addWidget(Lv_Sound, 1);
    auto *row = new QHBoxLayout;
    Cb_SoundSelect = new QComboBox(this);
    Cb_SoundSelect->setObjectName(QStringLiteral("Cb_SoundSelect"));
    // The item positions double as the source values SourceNone, SourceBuiltIn and SourceFile, so
    // the order must not change.
    Cb_SoundSelect->addItems({QStringLiteral("사용 안함"), QStringLiteral("기본 설정"), QStringLiteral("사용자 설정")});
    MImg_SoundPlay = new QPushButton(QStringLiteral("듣기"), this);
    MImg_SoundPlay->setObjectName(QStringLiteral("MImg_SoundPlay"));
    MImg_SoundFind = new QPushButton(QStringLiteral("찾아보기"), this);
    MImg_SoundFind->setObjectName(QStringLiteral("MImg_SoundFind"));
    row->addWidget(Cb_SoundSelect, 1);
    row->addWidget(MImg_SoundPlay);
    row->addWidget(MImg_SoundFind);
    Column->addLayout(row);
    auto *volume = new QHBoxLayout;
    volume->addWidget(new QLabel(QStringLiteral("소리 크기"), this));
    Tbar_Sound = MakeBar("Tbar_Sound", 10);
    volume->addWidget(Tbar_Sound, 1);
    Column->addLayout(volume);

    connect(Chb_UseSound, &QCheckBox::toggled, this, [this] { EnableSoundControls(); });
    connect(Lv_Sound, &QTreeWidget::itemSelectionChanged, this, [this] { RowSelected(); });
    // activated fires only on a choice by the user. RowSelected can therefore set the combo to
    // match a row without the row being rewritten.
    connect(Cb_SoundSelect, &QComboBox::activated, this, &TOptionSoundPage::Cb_SoundSelectChange);
    connect(MImg_SoundPlay, &QPushButton::clicked, this, &TOptionSoundPage::MImg_SoundPlayClick);
    connect(MImg_SoundFind, &QPushButton::clicked, this, &TOptionSoundPage::MImg_SoundFindClick);
}

void TOptionSoundPage::Load(const TOptionSettings &s)
{
    Lv_Sound->clear();
    for (const TSoundItem &item : s.Sounds) {
        QString path = item.Source == SourceBuiltIn ? Cb_SoundSelect->itemText(SourceBuiltIn)
                       : item.Source == SourceFile  ? item.SoundName
                                                    : Cb_SoundSelect->itemText(SourceNone);
        // Passing the tree as parent appends the row and gives the tree ownership. Rows must keep
        // the order of Sounds, because Store pairs them by index.
        new QTreeWidgetItem(Lv_Sound, {item.DisplayName, path});
    }
    Chb_UseSound->setChecked(!s.UseSound);
    quint16 level = 0;
    // The line level 0..65535 is scaled to the bar's 0..10, so 32768 gives 5. If the level cannot
    // be read, the bar keeps its position.
    if (FEnvironment.Audio && FEnvironment.Audio->lineVolume(platform::AudioDirection::Playback, level))
        Tbar_Sound->setValue(int(std::lround(level / 65535.0 * 10)));
    // Connected after the bar has been set, so showing the current level does not write a rounded
    // one back. Position 5 sets the player to 0.5 and the line to 32768.
    connect(Tbar_Sound, &QSlider::valueChanged, this, [this](int position) {
        if (FEnvironment.Player)
            FEnvironment.Player->setVolume(position / 10.0);
        if (FEnvironment.Audio)
            FEnvironment.Audio->setLineVolume(platform::AudioDirection::Playback,
                                              quint16(std::lround(position / 10.0 * 65535)));
    });
    EnableSoundControls();
}

void TOptionSoundPage::ChangeLoginState(const TOptionSettings &, bool loggedIn)
{
    FLoggedIn = loggedIn;
    Chb_UseSound->setEnabled(loggedIn);
    EnableSoundControls();
}

void TOptionSoundPage::EnableSoundControls()
{
    // The check box switches off the list and, through RowSelected, the controls below it. The
    // volume bar depends on the login alone.
    const bool on = FLoggedIn && !Chb_UseSound->isChecked();
    Lv_Sound->setEnabled(on);
    Tbar_Sound->setEnabled(FLoggedIn);
    RowSelected();
}

void TOptionSoundPage::RowSelected()
{
    QTreeWidgetItem *row = Lv_Sound->isEnabled() ? Lv_Sound->currentItem() : nullptr;
    // A tree can have a current row that is not selected; that counts as no row here.
    if (row && !row->isSelected())
        row = nullptr;
    Cb_SoundSelect->setEnabled(row != nullptr);
    const int source = row ? SourceOfText(row->text(PathColumn)) : SourceNone;
    if (row)
        Cb_SoundSelect->setCurrentIndex(source);
    // Only a row with a sound can be played, and only a file row can be given another file.
    MImg_SoundPlay->setEnabled(row && source != SourceNone);
    MImg_SoundFind->setEnabled(row && source == SourceFile);
}

int TOptionSoundPage::SourceOfText(const QString &path) const
{
    // Text that is not one of the combo's captions is taken as a file path. An empty path also
    // counts as a file source, one with no file chosen yet.
    const int item = Cb_SoundSelect->findText(path);
    return item >= 0 ? item : SourceFile;
}

void TOptionSoundPage::Cb_SoundSelectChange(int item)
{
    QTreeWidgetItem *row = Lv_Sound->currentItem();
    if (!row)
        return;
    // Switching to a file keeps the path if it names an existing file. Otherwise the text, such as
    // the caption of the former choice, is emptied until the user picks a file.
    if (item == SourceNone || item == SourceBuiltIn)
        row->setText(PathColumn, Cb_SoundSelect->itemText(item));
    else if (!QFileInfo(row->text(PathColumn)).isFile())
        row->setText(PathColumn, QString());
    MImg_SoundPlay->setEnabled(item != SourceNone);
    MImg_SoundFind->setEnabled(item == SourceFile);
}

void TOptionSoundPage::MImg_SoundPlayClick()
{
    QTreeWidgetItem *row = Lv_Sound->currentItem();
    if (!row || !FEnvironment.Player)
        return;
    const int index = Lv_Sound->indexOfTopLevelItem(row);
    const int item = Cb_SoundSelect->currentIndex();
    // The row index finds the built-in name, since the row itself shows only the caption. value
    // returns an empty string for an index outside the list.
    if (item == SourceBuiltIn)
        FEnvironment.Player->play(TSoundInfo::BuiltInClipPath(FBuiltInNames.value(index)));
    else if (item == SourceFile && !row->text(PathColumn).isEmpty())
        FEnvironment.Player->play(row->text(PathColumn));
}

void TOptionSoundPage::MImg_SoundFindClick()
{
    QTreeWidgetItem *row = Lv_Sound->currentItem();
    if (!row)
        return;
    TMyOpenDialog dialog(window());
    dialog.DefaultExt = QStringLiteral("*.wav");
    dialog.Filter = QStringLiteral("Wave 파일 (*.wav)|*.wav");
    // Cancelling leaves the row's path unchanged.
    if (dialog.Execute())
        row->setText(PathColumn, dialog.FileName);
}

void TOptionSoundPage::Store(TOptionSettings &s, bool loggedIn) const
{
    if (!loggedIn)
        return;
    s.UseSound = !Chb_UseSound->isChecked();
    // The loop stops at the shorter of the two, so neither the rows nor the array is read past its
    // end.
    for (int i = 0; i < Lv_Sound->topLevelItemCount() && i < int(s.Sounds.size()); ++i) {
        const QString path = Lv_Sound->topLevelItem(i)->text(PathColumn);
        const int source = SourceOfText(path);
        s.Sounds[i].Source = quint8(source);
        // A built-in row stores its sound name instead of the caption on screen. In a row without
        // sound the caption itself is stored, but Load looks at Source first and does not use it.
        s.Sounds[i].SoundName = source == SourceBuiltIn ? FBuiltInNames.value(i) : path;
    }
}

void TOptionSoundPage::Reset()
{
    Chb_UseSound->setChecked(false);
    // Setting the combo from code does not emit activated, so the rows keep their paths.
    Cb_SoundSelect->setCurrentIndex(0);
    // Once Load has connected the bar, a change of its value here alters the volume immediately,
    // without waiting for Store.
    Tbar_Sound->setValue(5);
}
