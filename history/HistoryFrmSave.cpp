// Saving and printing the previewed item: a note or dialog as text (UTF-8, the locale's code
// page here) or RTF (through the rich-text codec), a file transfer's record as text, and the
// print of a note or dialog with its header lines.
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/Rtf.h"
#include "core/UserInfo.h"
#include "history/DialogFileModels.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"
#include "platform/WholeFile.h"

#include <QLabel>
#include <QPrinter>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Saves the previewed note, dialog or file transfer to a chosen file, or prints a note or dialog.
// Both handlers use FBoxCode and the selection to pick the pane, the header lines and the
// suggested name, and they read the text from the preview's widgets, so the preview must already
// show the selected item. Plain text is joined from strings and leaves the pane alone. RTF and
// printing work on the pane's own document, where InsertedLines puts the header in and takes it
// out again.
const QString TextAndRtf = QStringLiteral("텍스트 문서 (*.txt)|*.txt|RTF 문서 (*.rtf)|*.Rtf");
const QString TextOnly = QStringLiteral("텍스트 문서 (*.txt)|*.txt");

// Searches the form's children by object name at the time of the click. A name without a label
// gives an empty string, so the header line loses its caption but keeps its value.
QString LabelText(const QObject *form, const QString &name)
{
    const auto *label = form->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

QString Captions(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    // FillReceipts starts each caption with a space and the join adds another, so people A and B
    // come out as " A  B".
    return texts.join(QLatin1Char(' '));
}

// Header lines put at the top of a rich edit for a moment, always taken out again.
class InsertedLines
{
public:
    InsertedLines(QTextEdit *edit, const QStringList &lines)
        : FEdit(edit)
    {
        // Hidden while the header is in the document, so the person does not see the text jump.
        FEdit->hide();
        QTextCursor cursor(FEdit->document());
        cursor.movePosition(QTextCursor::Start);
        // The closing line break keeps the last header line apart from the body's first paragraph.
        const QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        cursor.insertText(text);
        // In a document each line break takes one position, so the string's length is also the
        // length to remove: the lines A and B become "A\nB\n", four positions. This holds as long
        // as each break is a single character.
        FLength = int(text.size());
    }
    // Runs on each way out of the scope, a thrown exception included. It removes the first FLength
    // positions, so nothing else may change the start of the document while the object lives.
    ~InsertedLines()
    {
        QTextCursor cursor(FEdit->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.setPosition(FLength, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        FEdit->show();
    }

private:
    // Borrowed, not owned: the edit has to outlive this object.
    QTextEdit *FEdit;
    int FLength = 0;
};

} // namespace

void TFrm_History::MImg_SaveClick()
{
    // Taken once at the click, so time spent in the file dialog does not change the suggested
    // name.
    const QString stamp = FMachine.Now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    auto name = [&](const QString &prefix) {
        return prefix + QLatin1Char('_') + stamp + QLatin1Char('_') + FUser.UserName;
    };
    auto line = [this](const char *caption, const QString &value) {
        return LabelText(this, QLatin1String(caption)) + QLatin1Char(':') + value;
    };
    // The person chose the file and waits: a save that falls short keeps the old file and says so.
    auto WriteFile = [this](const QString &path, const QByteArray &bytes) {
        QString error;
        if (platform::writeWholeFile(path, bytes, &error))
            return;
        // The log entry has the path and the error; the person is shown only the error.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_History.MImg_SaveClick > ") + path + QStringLiteral(": ") + error);
        FServices->ShowInformation(QStringLiteral("파일을 저장하지 못했습니다.\r\n") + error);
    };
    QStringList header;
    QTextBrowser *edit = nullptr;
    QString defaultName;
    const int row = SelectedNoteRow();
    if (FBoxCode >= 101 && FBoxCode <= 107) {
        if (row < 0)
            return;
        // Kind "1" is a sent note; another kind is read from the received page. The choice has to
        // agree with the page the preview filled, or the header would come from the wrong labels.
        if (FNoteModel->At(row).Kind == "1") {
            edit = MRedt_View_SendMSG;
            defaultName = name(QStringLiteral("보낸쪽지"));
            // The three recipient lines are put together from the receipt lists, as the sent page
            // has no label holding all the names.
            header = {line("Lbl_TitleFoo_SendMSG", Lbl_Title_SendMSG->text()),
                      line("Lbl_SenderFoo_SendMSG", Lbl_Sender_SendMSG->text()),
                      QStringLiteral("받는 사람:") + Captions(LV_RecvConfirm),
                      QStringLiteral("참조:") + Captions(LV_RefRecvConfirm),
                      QStringLiteral("숨은 참조:") + Captions(LV_HrefRecvConfirm),
                      line("Lbl_SendDateFoo_SendMSG", Lbl_SendDate_SendMSG->text()),
                      line("Lbl_ReservedDateFoo_SendMSG", Lbl_ReservedDate_SendMSG->text())};
        } else {
            edit = MRedt_View_RecvMSG;
            defaultName = name(QStringLiteral("받은쪽지"));
            header = {line("Lbl_TitleFoo_RecvMSG", Lbl_Title_RecvMSG->text()),
                      line("Lbl_SenderFoo_RecvMSG", Lbl_Sender_RecvMSG->text()),
                      line("Lbl_RecvFoo_RecvMSG", Lbl_Recv_RecvMSG->text()),
                      line("Lbl_RefRecvFoo_RecvMSG", Lbl_RefRecv_RecvMSG->text()),
                      line("Lbl_SendDateFoo_RecvMSG", Lbl_SendDate_RecvMSG->text()),
                      line("Lbl_RecvDateFoo_RecvMSG", Lbl_RecvDate_RecvMSG->text())};
        }
    } else if (FBoxCode == 201) {
        if (SelectedRows(LV_List_Dialog).isEmpty())
            return;
        edit = MRedt_View_Dialog;
        defaultName = name(QStringLiteral("대화"));
        header = {line("Lbl_MemberFoo_Dialog", Lbl_Member_Dialog->text()),
                  line("Lbl_StartDateFoo_Dialog", Lbl_StartDate_Dialog->text()),
                  line("Lbl_EndDateFoo_Dialog", Lbl_EndDate_Dialog->text())};
    } else if (FBoxCode == 301 || FBoxCode == 302) {
        if (SelectedRows(LV_List_File).isEmpty())
            return;
        // The lines are made before the dialog shows.
        QStringList lines{line("lbl_fileSendNameCap", lbl_fileSendName->text()),
                          line("lbl_fileRecvNameCap", lbl_fileRecvName->text()),
                          line("lbl_FileDateCap", lbl_FileDate->text()),
                          QString(),
                          MREdt_View_File->toPlainText(),
                          QString(),
                          VST_File->headerItem()->text(0) + QLatin1Char(':')};
        // A record whose type is neither D nor F adds no line. Paths are stored as Cp949 bytes and
        // are decoded before they are joined.
        for (const TFileTransferInfo &record : FFileRecords) {
            const QString path = Cp949::toUnicode(record.FileName), size = TCommonClass::SizeToText(record.Size);
            if (record.Type == "D")
                lines << QStringLiteral("Directory : %1 (%2)").arg(path, size);
            else if (record.Type == "F")
                lines << QStringLiteral("File : %1 (%2)").arg(path, size);
        }
        int filterIndex = 1;
        const QString path = FMachine.SaveFileName(
            this, QString(), name(FBoxCode == 302 ? QStringLiteral("보낸파일") : QStringLiteral("받은파일")), TextOnly,
            filterIndex);
        if (!path.isEmpty())
            WriteFile(path, lines.join(QStringLiteral("\r\n")).toUtf8());
        // A transfer is finished here: it has one text format and no pane to write as RTF.
        return;
    } else {
        return;
    }
    // Passed in as the first filter and read back as the one the person picked. An empty path
    // means there is nothing to write.
    int filterIndex = 1;
    const QString path = FMachine.SaveFileName(this, QString(), defaultName, TextAndRtf, filterIndex);
    if (path.isEmpty())
        return;
    // Filters count from 1 in the order of TextAndRtf, so 2 is RTF and any other value saves plain
    // text.
    if (filterIndex == 2) {
        QByteArray rtf;
        {
            // The extra empty string leaves a blank line between header and body. The inner scope
            // puts the pane back before WriteFile, which may stop to show a message.
            InsertedLines inserted(edit, header + QStringList{QString()});
            rtf = Rtf::Write(*edit->document());
        }
        WriteFile(path, rtf);
        return;
    }
    // toPlainText separates lines with a single \n, so they are turned into \r\n to match the
    // header. The replacement works on a copy, and the two breaks after the header leave one blank
    // line.
    const QString text = header.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
                         edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    WriteFile(path, text.toUtf8());
}

void TFrm_History::MImg_PrintClick()
{
    const int row = SelectedNoteRow();
    QTextBrowser *edit = nullptr;
    QStringList header;
    QString job, pane;
    const QString stamp = FMachine.Now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // The joint is a parameter because notes print ": " after the caption and dialogs only ":".
    auto line = [this](const char *caption, const QString &value, const char *joint) {
        return LabelText(this, QLatin1String(caption)) + QLatin1String(joint) + value;
    };
    // Having no selected row is part of the condition, so a note box without a selection falls
    // through to the final return.
    if (FBoxCode >= 101 && FBoxCode <= 107 && row >= 0) {
        if (FNoteModel->At(row).Kind == "1") {
            edit = MRedt_View_SendMSG;
            job = QStringLiteral("보낸쪽지");
            // Used only in the log entry, to tell which pane failed to print.
            pane = QStringLiteral(".MRedt_View_SendMSG.Print > ");
            header = {line("Lbl_TitleFoo_SendMSG", Lbl_Title_SendMSG->text(), ": "),
                      line("Lbl_SenderFoo_SendMSG", Lbl_Sender_SendMSG->text(), ": "),
                      QStringLiteral("받는 사람: ") + Captions(LV_RecvConfirm),
                      QStringLiteral("참조: ") + Lbl_RefRecv_SendMSG->text(),
                      line("Lbl_SendDateFoo_SendMSG", Lbl_SendDate_SendMSG->text(), ": "),
                      line("Lbl_ReservedDateFoo_SendMSG", Lbl_ReservedDate_SendMSG->text(), ": "),
                      QString()};
        } else {
            edit = MRedt_View_RecvMSG;
            job = QStringLiteral("받은쪽지");
            pane = QStringLiteral(".MRedt_View_RecvMSG.Print > ");
            header = {line("Lbl_TitleFoo_RecvMSG", Lbl_Title_RecvMSG->text(), ": "),
                      line("Lbl_SenderFoo_RecvMSG", Lbl_Sender_RecvMSG->text(), ": "),
                      line("Lbl_RecvFoo_RecvMSG", Lbl_Recv_RecvMSG->text(), ": "),
                      line("Lbl_RefRecvFoo_RecvMSG", Lbl_RefRecv_RecvMSG->text(), ": "),
                      line("Lbl_SendDateFoo_RecvMSG", Lbl_SendDate_RecvMSG->text(), ": "),
                      line("Lbl_RecvDateFoo_RecvMSG", Lbl_RecvDate_RecvMSG->text(), ": "),
                      QString()};
        }
    } else if (FBoxCode == 201 && !SelectedRows(LV_List_Dialog).isEmpty()) {
        edit = MRedt_View_Dialog;
        job = QStringLiteral("대화");
        pane = QStringLiteral(".MRedt_View_Dialog.Print > ");
        header = {line("Lbl_MemberFoo_Dialog", Lbl_Member_Dialog->text(), ":"),
                  line("Lbl_StartDateFoo_Dialog", Lbl_StartDate_Dialog->text(), ":"),
                  line("Lbl_EndDateFoo_Dialog", Lbl_EndDate_Dialog->text(), ":"), QString()};
    } else {
        return;
    }
    // Both printer checks come before QPrinter is created and the dialog opens, so a missing
    // printer gets a clear message first.
    if (FMachine.PrinterCount() == 0) {
        FServices->ShowInformation(QStringLiteral("설치된 프린터 정보가 없습니다."));
        return;
    }
    if (!FMachine.HasDefaultPrinter()) {
        FServices->ShowInformation(QStringLiteral("기본 프린터가 설정되어있지 않습니다."));
        return;
    }
    QPrinter printer;
    if (!FMachine.ExecPrintDialog(printer) || printer.copyCount() < 1)
        return;
    // The document name has to be set before printing starts; it is the name the print queue
    // shows.
    printer.setDocName(job + QLatin1Char('_') + stamp + QLatin1Char('_') + FUser.UserName);
    // Made only after the dialog is accepted, so a cancelled print leaves the pane untouched. It
    // outlives the try block, so the header is removed even when printing throws.
    InsertedLines inserted(edit, header);
    try {
        edit->document()->print(&printer);
    } catch (const std::exception &error) {
        // A failed print is logged without a message to the person.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_History") + pane + QString::fromUtf8(error.what()));
    }
}
