// Qt's own texts in a program's windows: the buttons of every question box and the file dialog's
// labels come in Korean from the translations every program loads at its start.
#include "core/ProgramApplication.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

bool IsKorean(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

TEST(QtKoreanTexts, StandardButtonsAndTheFileDialogSpeakKorean)
{
    QTranslator *translator = TProgramApplication::InstallQtKoreanTexts();
    ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are installed with the build's packages";

    QMessageBox box(QMessageBox::Question, QStringLiteral("Tavin군 메신저"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        EXPECT_TRUE(IsKorean(box.button(button)->text())) << box.button(button)->text().toStdString();
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("예(&Y)"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char *name : {"lookInLabel", "fileNameLabel"}) {
        const auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(IsKorean(label->text())) << name << ": " << label->text().toStdString();
    }

    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
