#pragma once
// Independent windows (kind "L"): chat, note composer, received note, file transfer, history.
// A window that is not top-level hides instead of minimising and, while it stays on top, is
// handed to the desktop half a second after it is shown and back to the program when hidden.

#include "core/uFormBase.h"

class QTimer;

class TListFormBase : public TFormBase
{
    Q_OBJECT
public:
    ~TListFormBase() override;

    bool TopLevel() const { return FTopLevel; }
    // Stored for the windows that pass it; nothing here reads it.
    bool Option2() const { return FOption2; }
    // Set by a window that must not be shown (for instance when the user lacks the right).
    bool NoShow = false;
    // Whether the window is currently owned by the desktop rather than by the program.
    bool OwnedByDesktop() const { return FOwnedByDesktop; }
    QTimer *OwnerTimer() const { return FOwnerTimer; }

    static void CloseForms(const QString &ClassName, const QString &Key);
    static void CloseFormsOfClass(const QString &ClassName);
    static void ShowForms(const QString &ClassName, const QString &Key);
    static void ShowFormsOfClass(const QString &ClassName);
    static void HideForms(const QString &ClassName, const QString &Key);
    static void HideFormsOfClass(const QString &ClassName);
    static TFormBase *FindForm(const QString &ClassName, const QString &Key);
    static TFormBase *FindFormByHandle(WId Handle);
    // The first match at list position StartIndex or later.
    static TFormBase *FindFormFrom(const QString &ClassName, const QString &Key, int StartIndex);

protected:
    TListFormBase(QWidget *AOwner, bool TopLevel, bool Option2, bool Skinned, bool ShowTransparencyBar,
                  bool ShowStayOnTop, quint8 BottomBarStyle);

    void MinimizeCommand() override;
    void MaximizeCommand() override;
    void RestoreCommand() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OwnerTimerTimer();

    bool FTopLevel = false;
    bool FOption2 = false;
    bool FOwnedByDesktop = false;
    QTimer *FOwnerTimer = nullptr;
};
