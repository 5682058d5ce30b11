// The request lines a client sends on a message server. Texts go as UTF-8, escaped; numbers as
// decimal text; each line ends in CR LF and travels in one BAS frame.
#include "protocol/CSocket_CT_MS.h"

#include "core/uType.h"

namespace {

// Adds no escaping itself, so text must come in through E or Joined; decimal numbers may come as
// they are. An empty value still leaves its space and keeps the later ones in place. The word RLF
// with the values S and 100 gives "RLF S 100" and CR LF.
QByteArray Line(const char *word, std::initializer_list<QByteArray> escapedValues)
{
    QByteArray line(word);
    for (const QByteArray &value : escapedValues)
        line += ' ' + value;
    return line + "\r\n";
}

QByteArray E(const QByteArray &utf8)
{
    return EncodeDOP(utf8);
}

// One value per row, joined by 0x14, escaped as a whole.
QByteArray Joined(const QByteArrayList &column)
{
    return EncodeDOP(column.join('\x14'));
}

} // namespace

QByteArray TCSocket_CT_MS::MKSLine(const QByteArray &WindowKey, const QByteArray &Text)
{
    return Line("MKS", {E(WindowKey), E(Text)});
}

// Serves any command whose only value is the session code. Word goes into the line unescaped, so
// it has to be a bare command word.
QByteArray TCSocket_CT_MS::SessionLine(const char *Word, const QByteArray &SessionCode)
{
    return Line(Word, {E(SessionCode)});
}

QByteArray TCSocket_CT_MS::TYPLine(const QByteArray &UserID, const QByteArray &SessionCode)
{
    return Line("TYP", {E(UserID), E(SessionCode)});
}

QByteArray TCSocket_CT_MS::MKRLine(const QByteArray &WindowKey)
{
    return Line("MKR", {E(WindowKey)});
}

QByteArray TCSocket_CT_MS::RDRLine(const QByteArray &NoteKey)
{
    return Line("RDR", {E(NoteKey)});
}

// Builds a list request from an unescaped kind. The requests for further pages are put together in
// ReceiveSML instead, from the kind as the server returned it.
QByteArray TCSocket_CT_MS::SMLLine(const QByteArray &Kind, int Number)
{
    return Line("SML", {E(Kind), E(QByteArray::number(Number))});
}

QByteArray TCSocket_CT_MS::SMVLine(const QByteArray &Kind, const QByteArray &Key1, const QByteArray &Key2)
{
    return Line("SMV", {E(Kind), E(Key1), E(Key2)});
}

QByteArray TCSocket_CT_MS::MSALine(const QByteArray &MessageKind, const QByteArray &SenderID,
                                   const QByteArray &SessionCode)
{
    return Line("MSA", {E(MessageKind), E(SenderID), E(SessionCode)});
}

QByteArray TCSocket_CT_MS::MKFLine(const QByteArray &WindowKey, const QByteArray &EncryptType,
                                   const QByteArray &Password)
{
    return Line("MKF", {E(WindowKey), E(EncryptType), E(Password)});
}

QByteArray TCSocket_CT_MS::SMFLine(const QByteArray &SessionCode, const QByteArray &Memo)
{
    return Line("SMF", {E(SessionCode), E(Memo)});
}

// Writes one page of a file list as three numbers and five columns after the session code, the
// layout ReceiveRLF reads back from segment 2 on. The columns must have the same length, because a
// row exists only as the same position in each of them.
QByteArray TCSocket_CT_MS::SLFLine(const FileListPage &Page)
{
    return Line("SLF", {E(Page.SessionCode), QByteArray::number(Page.LastIndex), QByteArray::number(Page.Count),
                        QByteArray::number(Page.NextIndex), Joined(Page.Indexes), Joined(Page.ParentIndexes),
                        Joined(Page.Types), Joined(Page.FileNames), Joined(Page.Sizes)});
}

// The index goes out as plain decimal digits, which need no escaping, and only the session code is
// escaped.
QByteArray TCSocket_CT_MS::RLFLine(const QByteArray &SessionCode, qint64 FromIndex)
{
    return Line("RLF", {E(SessionCode), QByteArray::number(FromIndex)});
}
