// The received note saved as a text or RTF file, and printed: the six header rows, an empty line
// and the content.
#include "conversations/uRecvMsgFrm.h"

#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/UserInfo.h"
#include "platform/WholeFile.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Serves the save dialog and the print job alike: 5 March 2024, 14:07:09 gives
// 받은쪽지_20240305_140709_ followed by the user name. With UserInfo null the name ends in that
// underscore.
QString JobName(const QDateTime &now)
{
    return QStringLiteral("받은쪽지_%1_%2")
        .arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss")), UserInfo ? UserInfo->UserName : QString());
}

} // namespace

namespace {

// The content with the header rows and an empty line in front, in a document of its own.
std::unique_ptr<TRichEdit> WithHeader(const TRichEdit &contents, const QList<QPair<QString, QString>> &lines)
{
    // The rows go into a copy made through RTF, so saving or printing leaves the content shown in
    // the window as it is.
    auto copy = std::make_unique<TRichEdit>();
    copy->SetRtf(contents.Rtf());
    QTextCursor start(copy->document());
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("굴림")});
    plain.setFontPointSize(9);
    QString head;
    for (const auto &[caption, value] : lines)
        head += caption + QLatin1Char(':') + value + QLatin1Char('\n');
    // A new cursor stands at position 0, so the rows land before the content. The explicit format
    // keeps them from taking on the look of the content's first characters, and the extra newline
    // makes the empty line.
    start.insertText(head + QLatin1Char('\n'), plain);
    return copy;
}

} // namespace

// Index 2 writes RTF and every other value plain text; the extension in path plays no part. A
// failed write is logged here, and false leaves it to the caller to tell the user.
bool TFrm_RecvMsg::SaveTo(const QString &path, int filterIndex) const
{
    QByteArray bytes;
    if (filterIndex == 2) {
        bytes = WithHeader(*MREdt_Contents, HeaderLines())->Rtf();
    } else {
        QString text;
        for (const auto &[caption, value] : HeaderLines())
            text += caption + QLatin1Char(':') + value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n") + MREdt_Contents->PlainText();
        // UTF-8: the names and the text keep every character, whatever the reader's code page.
        bytes = text.toUtf8();
    }
    QString error;
    if (!platform::writeWholeFile(path, bytes, &error)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_RecvMsg.SaveTo > ") + path + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

void TFrm_RecvMsg::MImg_SaveClick()
{
    if (Closing)
        return;
    int filterIndex = 1;
    const QString proposed = JobName(FContext.Now());
    const QString path =
        Dialogs.ChooseSaveFile(this, proposed, QStringLiteral("텍스트 문서 (*.txt)|*.txt|RTF 문서 (*.rtf)|*.Rtf"),
                               QStringLiteral("*.txt"), filterIndex);
    if (path.isEmpty())
        return;
    if (!SaveTo(path, filterIndex))
        FContext.Inform(this, QStringLiteral("파일을 저장하지 못했습니다."));
}

void TFrm_RecvMsg::PrintTo(QPrinter &printer) const
{
    // The temporary copy lives until the end of this statement, and print() returns only once the
    // document is painted.
    WithHeader(*MREdt_Contents, HeaderLines())->document()->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TMsgPacketData.MREdt_Contents.Print > the printer reported an error"));
}

void TFrm_RecvMsg::MImg_PrintClick()
{
    if (Closing)
        return;
    // States 1 and 2 end the command before a QPrinter is made; any other value goes on to the
    // dialog.
    const int state = Dialogs.PrinterState();
    if (state == 1) {
        FContext.Inform(this, QStringLiteral("설치된 프린터 정보가 없습니다."));
        return;
    }
    if (state == 2) {
        FContext.Inform(this, QStringLiteral("기본 프린터가 설정되어있지 않습니다."));
        return;
    }
    QPrinter printer;
    printer.setDocName(JobName(FContext.Now()));
    if (Dialogs.ChoosePrint(this, printer) < 1)
        return;
    PrintTo(printer);
}
