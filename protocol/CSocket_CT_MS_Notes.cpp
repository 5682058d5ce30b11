// Notes and stored files on a message server: fetching the notes stored for the user (SML, SMV),
// the answers of a note being sent (MKR, RRM, MSA), of a stored note read (RDR), and of the
// stored-file session of a file transfer (MKF, ERF, SMF, RMF, SLF, RLF).
#include "protocol/CSocket_CT_MS.h"

#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"
#include "protocol/SavedMsgInfo.h"

namespace {

QByteArray Decoded(const TLineSegments &s, int at)
{
    return s.Decoded(at);
}

qint64 NumberOr(const QByteArray &text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = QString::fromUtf8(text).toLongLong(&ok);
    return ok ? value : fallback;
}

// Unlike NumberOr, this rejects what does not fit 32 bits: "3000000000" gives 0 rather than a
// wrapped number.
qint64 Int32Or0(const QByteArray &text)
{
    bool ok = false;
    const qint32 value = QString::fromUtf8(text).toInt(&ok);
    return ok ? value : 0;
}

// Takes apart what Joined puts together for a request: the segment is decoded as a whole first and
// split at 0x14 afterwards, because the separators were escaped along with the values.
QByteArrayList Column(const TLineSegments &s, int at)
{
    QByteArrayList values;
    SplitToList(Decoded(s, at), QByteArray(1, '\x14'), values);
    return values;
}

// Ends in an open bracket, since ShowInfo gets the code separately. NoSession is built from this
// constant and so has to be defined after it.
const QString ContactAdmin = QStringLiteral(" 관리자에게 문의하시길 바랍니다. (");
const QString NoSession = QStringLiteral("파일 세션이 존재하지 않습니다.") + ContactAdmin;

} // namespace

// --- Notes stored for the user ---

void TCSocket_CT_MS::ViewNextSavedNote(const QByteArray &Kind)
{
    // Kind comes in as the raw, still escaped segment, which is how ReceiveSML and ReceiveSMV pass
    // it. It is decoded for the lookup and again for SMVLine, which escapes its values itself.
    TSavedMsgInfo *saved = user_.Store<TSavedMsgInfo>();
    QByteArray key1, key2;
    if (!saved || saved->TakeFirst(DecodeDOP(Kind), key1, key2) == 0) {
        // Every stored note of this kind was fetched: this use of the server ends.
        Release();
        return;
    }
    // One note is asked for at a time. Its answer arrives in ReceiveSMV, which calls this method
    // again, until the store has no more keys of this kind.
    SendTextByBas(SMVLine(DecodeDOP(Kind), key1, key2), 0);
}

// Takes one answer of the list of stored notes: its keys go into the user's store, and then either
// the next page or the first note is requested. From the first note on, ReceiveSMV and
// ViewNextSavedNote keep the chain going.
void TCSocket_CT_MS::ReceiveSML(const TLineSegments &s)
{
    // An answer nobody is waiting for is turned away before it can store a key or cause a request.
    if (!savedNotePages_.Answered()) {
        LogEvent(QStringLiteral(" Saved Msg List ignored - not asked for"));
        return;
    }
    const QByteArray code = Decoded(s, 1);
    const QByteArray kind = Decoded(s, 2);
    // Code "20" brings no keys, but earlier answers may have left some, so the fetching starts
    // here. With none in the store, ViewNextSavedNote releases the server at once.
    if (code == "20") {
        LogEvent(QStringLiteral(" Saved Msg List NO"));
        ViewNextSavedNote(s.value(2).toByteArray());
        return;
    }
    if (code != "10") {
        // The empty NRM is sent only for notes of kind "1"; a failure for any other kind is just
        // logged and released.
        if (kind == "1")
            main_.SendNRM(QByteArray());
        LogEvent(QStringLiteral(" Saved Msg List NO - ") + QString::fromUtf8(code));
        Release();
        return;
    }
    LogEvent(QStringLiteral(" Saved Msg List OK - ") + QString::fromUtf8(s.value(3)) + QLatin1Char(',') +
             QString::fromUtf8(s.value(4)) + QLatin1Char(',') + QString::fromUtf8(s.value(5)));
    const qint64 a = NumberOr(Decoded(s, 3), -1);
    const qint64 b = NumberOr(Decoded(s, 4), -1);
    const qint64 c = NumberOr(Decoded(s, 5), -1);
    // -1 stands for a number that could not be read, and a line with one of these is left before
    // any of its keys is stored.
    if (a == -1 || b == -1 || c == -1)
        return;
    const QByteArrayList keys1 = Column(s, 6);
    const QByteArrayList keys2 = Column(s, 7);
    // The two key columns belong together by position, so columns of different length make the
    // whole line unusable.
    if (keys1.size() != keys2.size())
        return;
    // The rows are counted before any is stored, so a line that goes over the limit adds none of
    // its keys. Rows with an empty first key, skipped below, count as well.
    if (!savedNotePages_.Take(keys1.size())) {
        LogEvent(QStringLiteral(" Saved Msg List NO - too many notes"));
        Release();
        return;
    }
    if (TSavedMsgInfo *saved = user_.Store<TSavedMsgInfo>()) {
        for (qsizetype i = 0; i < keys1.size(); ++i) {
            if (keys1.at(i).isEmpty())
                continue;
            auto data = std::make_unique<TSavedMsgData>(TSavedMsgData{kind, keys1.at(i), keys2.at(i)});
            saved->Add(data);
        }
    }
    // Only a line in which the fourth segment is one more than the third leads to a further
    // request. After any other line the keys are stored and nothing is sent.
    if (b != a + 1)
        return;
    // The page limit matters only when another page would be asked for; a last page, with b of 99
    // or less, passes it by.
    if (b > 99 && !savedNotePages_.MayAskNext()) {
        LogEvent(QStringLiteral(" Saved Msg List NO - too many pages"));
        Release();
        return;
    }
    if (b > 99) {
        // The request is noted before it goes out, because its answer has to pass the Answered
        // check at the top.
        savedNotePages_.Asked(false);
        // The kind is copied in its escaped form and must not be escaped a second time. The number
        // moves on by 100: with c at 0 the next request carries 100, with c at 100 it carries 200.
        SendTextByBas("SML " + s.value(2).toByteArray() + ' ' + QByteArray::number(c + 100) + "\r\n", 0);
        return;
    }
    TSavedMsgInfo *saved = user_.Store<TSavedMsgInfo>();
    QByteArray key1, key2;
    // The list is complete, so the first note is requested here. Kind was decoded above, which is
    // what both TakeFirst and SMVLine expect.
    if (saved && saved->TakeFirst(kind, key1, key2) > 0)
        SendTextByBas(SMVLine(kind, key1, key2), 0);
}

// Codes "10" and "20" both lead on to the next note, so a single note answered with "20" does not
// stop the rest. Any other code breaks off the chain, shows a box and releases the server.
void TCSocket_CT_MS::ReceiveSMV(const TLineSegments &s)
{
    const QByteArray code = Decoded(s, 1);
    if (code == "10" || code == "20") {
        LogEvent(code == "10" ? QStringLiteral(" Saved Msg View OK") : QStringLiteral(" Saved Msg View NO"));
        ViewNextSavedNote(s.value(2).toByteArray());
        return;
    }
    if (Decoded(s, 2) == "1")
        main_.SendNRM(QByteArray());
    LogEvent(QStringLiteral(" Saved Msg View NO - ") + QString::fromUtf8(code));
    ShowInfo(QStringLiteral("서버 저장 쪽지 확인"),
             QStringLiteral("서버 저장 쪽지 확인이 실패했습니다.") + ContactAdmin, QString::fromUtf8(code));
    Release();
}

// --- A note being sent, a stored note read ---

void TCSocket_CT_MS::ReceiveNoteCommand(int Index, const TLineSegments &s)
{
    // A refused MKR and any RDR answer end this use of the server. The RRM and MSA branches leave
    // it open whatever the code is.
    const QByteArray code = Decoded(s, 1);
    const QString codeText = QString::fromUtf8(code);
    switch (Index) {
    case MKR:
        if (code == "10") {
            LogEvent(QStringLiteral(" Make Repository Msg OK"));
            main_.ReceiveMKR(Decoded(s, 2), Decoded(s, 3));
        } else {
            LogEvent(QStringLiteral(" Make Repository Msg NO - ") + codeText);
            ShowInfo(QStringLiteral("쪽지 세션 생성 실패"),
                     QStringLiteral("쪽지 세션 생성이 실패했습니다.") + ContactAdmin, codeText);
            Release();
        }
        break;
    case RRM:
        if (code == "10") {
            LogEvent(QStringLiteral(" Result Repository Msg OK"));
        } else {
            LogEvent(QStringLiteral(" Result Repository Msg NO - ") + codeText);
            // Code "20" is reported as a failure to store the note on the server, all other
            // failures as a failure to send it.
            if (code == "20")
                ShowInfo(QStringLiteral("쪽지 서버 저장"),
                         QStringLiteral("쪽지 서버 저장이 실패했습니다.") + ContactAdmin, codeText);
            else
                ShowInfo(QStringLiteral("쪽지 전송"), QStringLiteral("쪽지 전송이 실패했습니다.") + ContactAdmin,
                         codeText);
        }
        break;
    case MSA:
        if (code == "10") {
            LogEvent(QStringLiteral(" Message Send All OK"));
            main_.ReceiveMSA(Decoded(s, 2), Decoded(s, 3), Decoded(s, 4));
        } else {
            LogEvent(QStringLiteral(" Message Send All NO - ") + codeText);
        }
        break;
    // Reading a stored note ends with this answer, so the server is released without a look at the
    // code.
    case RDR:
        LogEvent(QStringLiteral(" Read Repository Msg OK"));
        Release();
        break;
    default:
        break;
    }
}

// --- Stored-file sessions ---

void TCSocket_CT_MS::ReceiveFileCommand(int Index, const TLineSegments &s)
{
    // What the failure handling needs to know about one command, so that the six commands can
    // share a single path below.
    struct Answer
    {
        const char *what;   // the log phrase
        QString caption;    // of the failure box
        QString failText;   // codes other than 10 and 20
        bool noSessionOn20; // code 20 means the session is gone
    };
    // The rows stand in the order that the switch below numbers them. MKF alone has false in the
    // last column: it creates the session, so "20" cannot mean there that an existing one is gone.
    static const Answer answers[] = {
        {" Make Repository File", QStringLiteral("파일 세션 생성 실패"),
         QStringLiteral("파일 세션 생성이 실패했습니다.") + ContactAdmin, false},
        {" Repository File Enter", QStringLiteral("파일 세션 입장"),
         QStringLiteral("파일 세션 입장이 실패했습니다.") + ContactAdmin, true},
        {" Repository File Send Memo", QStringLiteral("파일 메모 전송 실패"),
         QStringLiteral("파일 메모 전송이 실패했습니다.") + ContactAdmin, true},
        {" Repository File Receive Memo", QStringLiteral("파일 메모 수신 실패"),
         QStringLiteral("파일 메모 수신이 실패했습니다.") + ContactAdmin, true},
        {" Repository File Send File List", QStringLiteral("파일 목록 전송 실패"),
         QStringLiteral("파일 목록 전송이 실패했습니다.") + ContactAdmin, true},
        {" Repository File Receive File List", QStringLiteral("파일 목록 수신 실패"),
         QStringLiteral("파일 목록 수신이 실패했습니다.") + ContactAdmin, true},
    };
    int which;
    switch (Index) {
    case MKF:
        which = 0;
        break;
    case ERF:
        which = 1;
        break;
    case SMF:
        which = 2;
        break;
    case RMF:
        which = 3;
        break;
    case SLF:
        which = 4;
        break;
    // RLF arrives here from ReceiveRLF, and only with a code other than "10" or "21". That is why
    // the success switch below has no case for it.
    case RLF:
        which = 5;
        break;
    default:
        return;
    }
    const Answer &answer = answers[which];
    const QByteArray code = Decoded(s, 1);
    const QString codeText = QString::fromUtf8(code);
    if (code == "10") {
        LogEvent(QLatin1String(answer.what) + QStringLiteral(" OK"));
        switch (Index) {
        case MKF:
            main_.ReceiveMKF(Decoded(s, 2), Decoded(s, 3));
            break;
        case ERF:
            main_.ReceiveERF(Decoded(s, 2), Decoded(s, 3), Decoded(s, 4), Decoded(s, 5));
            break;
        case SMF:
            main_.ReceiveSMF(Decoded(s, 2));
            break;
        case RMF:
            main_.ReceiveRMF(Decoded(s, 2), Decoded(s, 3));
            break;
        case SLF:
            main_.ReceiveSLF(Decoded(s, 2), NumberOr(Decoded(s, 3), 0));
            break;
        default:
            break;
        }
        return;
    }
    LogEvent(QLatin1String(answer.what) + QStringLiteral(" NO - ") + codeText);
    // The same code reads differently by command: "20" on ERF shows the text about the missing
    // session, "20" on MKF the general failure text of its row.
    const bool gone = code == "20" && answer.noSessionOn20;
    ShowInfo(answer.caption, gone ? NoSession : answer.failText, codeText);
    Release();
}

// Hands a page of the stored file list to the main window row by row. Codes "10" and "21" both
// carry rows, "21" marking the end of the list; every other code is a failure and takes the common
// path in ReceiveFileCommand.
void TCSocket_CT_MS::ReceiveRLF(const TLineSegments &s)
{
    const QByteArray code = Decoded(s, 1);
    if (code != "10" && code != "21") {
        ReceiveFileCommand(RLF, s);
        return;
    }
    LogEvent(QStringLiteral(" Repository File Receive File List OK"));
    const qint64 last = NumberOr(Decoded(s, 3), 0);
    const qint64 count = NumberOr(Decoded(s, 4), 0);
    const qint64 next = NumberOr(Decoded(s, 5), 0);
    const QByteArray session = Decoded(s, 2);
    // The window gets 0 rows and position -1 in this case, which cannot be mistaken for an entry,
    // as those are numbered from 0. An unreadable count becomes 0 and is treated the same way.
    if (code == "21" && (last == -1 || count <= 0)) {
        // The end of a list that ended on a full page carries no entries: the window learns
        // the end all the same.
        main_.ReceiveRLF(code, session, TFileTransferInfo(), next, 0, -1);
        return;
    }
    if (last == -1 || count == -1)
        return;
    // Index, parent index, type, file name and size, in the order in which SLFLine writes them.
    const QByteArrayList columns[] = {Column(s, 6), Column(s, 7), Column(s, 8), Column(s, 9), Column(s, 10)};
    // The first column sets the number of rows, and the others must match it. Otherwise a name
    // could end up beside the size of another file, so the page is dropped before a row is passed
    // on.
    const qsizetype rows = columns[0].size();
    for (const QByteArrayList &column : columns)
        if (column.size() != rows)
            return;
    // Each call carries the number of rows and the position, so the receiver can recognise the
    // last one: a page of 3 rows comes as positions 0, 1 and 2.
    for (qsizetype i = 0; i < rows; ++i) {
        TFileTransferInfo row;
        row.Index = Int32Or0(columns[0].at(i));
        row.ParentIndex = Int32Or0(columns[1].at(i));
        row.Type = Cp949::fromUnicode(QString::fromUtf8(columns[2].at(i)), 2);
        row.FileName = Cp949::fromUnicode(QString::fromUtf8(columns[3].at(i)), 261);
        row.Size = row.TransferSize = NumberOr(columns[4].at(i), 0);
        main_.ReceiveRLF(code, session, row, next, int(rows), int(i));
    }
}
