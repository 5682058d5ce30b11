#pragma once
// Pop-ups (kind "T"): a window without caption that stays on top and never takes the
// activation. The base frame is not built; a pop-up paints its own background in ChangeSkin,
// which runs once before the pop-up is first shown (C++ cannot reach the override from the
// base constructor).

#include "core/uFormBase.h"

class TTopmostFormBase : public TFormBase
{
    Q_OBJECT
public:
    ~TTopmostFormBase() override;

    static void CloseForms(const QString &ClassName, const QString &Key);
    static void CloseFormsOfClass(const QString &ClassName);
    static void HideForms(const QString &ClassName, const QString &Key);
    static void HideFormsOfClass(const QString &ClassName);
    // Shows the matching pop-ups without activating them (nothing while the messenger is locked).
    static void ShowFormsNoActivate(const QString &ClassName, const QString &Key);
    static void ShowFormsOfClassNoActivate(const QString &ClassName);

protected:
    explicit TTopmostFormBase(QWidget *AOwner);

    bool event(QEvent *event) override;
    void setVisible(bool visible) override;

private:
    bool FSkinApplied = false;
    // The window that was active when the pop-up appeared; it gets the activation back should
    // the window system hand it to the pop-up.
    QPointer<QWidget> FActiveBefore;
};
