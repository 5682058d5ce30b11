// A hostile note must not freeze the window that shows it: a megabyte of brackets behind an
// address or of emoticon codes is laid out within a small multiple of the time a megabyte of
// ordinary text takes, measured side by side in the same run.
#include "core/Emoticon.h"
#include "core/RichEdit.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

constexpr qsizetype NoteSize = 1024 * 1024;

QString Repeated(const QString &head, const QString &unit)
{
    QString text = head;
    text.reserve(NoteSize + unit.size());
    while (text.size() < NoteSize)
        text += unit;
    return text;
}

// Milliseconds to show text in a rich edit as the received-note window does, layout included.
qint64 LayoutTime(const QString &text, const QString &dataDir)
{
    QElapsedTimer timer;
    timer.start();
    TRichEdit edit;
    edit.resize(600, 400);
    QTextCursor cursor(edit.document());
    TEmoticon::CodesToPictures(cursor, QTextCharFormat(), text, dataDir);
    edit.document()->setTextWidth(580);
    (void)edit.document()->size();
    return qMax<qint64>(1, timer.elapsed());
}

} // namespace

TEST(LargeNoteLayoutTest, HostileNotesAreLaidOutAboutAsFastAsOrdinaryText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QLatin1Char('/');
    ASSERT_EQ(TEmoticon::InstallPictures(data), TEmoticon::CodeCount);

    const qint64 ordinary = LayoutTime(Repeated({}, QStringLiteral("오늘 회의는 세 시 (3pm), see [notes]. ")), data);
    struct Case
    {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"brackets after an address", Repeated(QStringLiteral("http://a.example/x"), QStringLiteral(")]"))},
        {"emoticon codes", Repeated({}, QStringLiteral("(방긋)(하하)"))},
    };
    for (const Case &test : cases) {
        const qint64 hostile = LayoutTime(test.text, data);
        EXPECT_LT(hostile, 5 * ordinary + 200) << test.name << ": " << hostile << " ms against " << ordinary << " ms";
    }
}

TEST(LargeNoteLayoutTest, OnlyTheFirstFewHundredCodesOfATextBecomePictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QLatin1Char('/');
    ASSERT_EQ(TEmoticon::InstallPictures(data), TEmoticon::CodeCount);
    const QString code = TEmoticon::Code(0);
    const int codes = TEmoticon::MaxPicturesPerText + 5;

    for (const bool rtf : {false, true}) {
        const QString body = code.repeated(codes);
        QString escaped; // the code as an RTF writer gives it: Unicode escapes
        for (const QChar c : code)
            escaped += c.unicode() < 128 ? QString(c) : QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        const QString text = rtf ? QStringLiteral("{\\rtf1 ") + escaped.repeated(codes) + QLatin1Char('}') : body;
        QTextDocument document;
        QTextCursor cursor(&document);
        TEmoticon::CodesToPictures(cursor, QTextCharFormat(), text, data);
        EXPECT_EQ(TEmoticon::PicturesToCodes(&document), body) << rtf;
        EXPECT_EQ(document.toPlainText().count(QChar::ObjectReplacementCharacter), TEmoticon::MaxPicturesPerText)
            << rtf;
        EXPECT_EQ(document.toPlainText().count(code), 5) << rtf;
    }
}
