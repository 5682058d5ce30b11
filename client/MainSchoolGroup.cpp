/*
 * Runs the school-group tab: it fetches an archive over HTTP on a pool thread, hands the finished
 * file to the data module and shows the node picked in the tree in the member panel. Download()
 * starts a numbered run, and its worker posts the outcome back to the application's thread, where
 * Downloaded() takes it. DropDownload() raises the number, so the outcome of an earlier run is
 * ignored. Logout() and the destructor drop the transfer before they clear or delete anything.
 */
#include "client/MainSchoolGroup.h"

#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupMemberView.h"
#include "contacts/SchoolGroupTree.h"
#include "contacts/SchoolGroupView.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "platform/Http.h"
#include "platform/WholeFile.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

TMainSchoolGroup::TMainSchoolGroup(const TContactsContext &context, QWidget *page, TSchoolGroupMemberView *memberView,
                                   TBuddyInfoList &buddies, std::function<void()> onParsed, QObject *parent)
    : QObject(parent)
    , FTV_SchoolGroup(new QTreeView(page))
    , FMemberView(memberView)
    , FData(new TSchoolGroupData(this))
{
    FTV_SchoolGroup->setObjectName(QStringLiteral("TV_SchoolGroup"));
    // In a box layout the tree goes first and takes the stretch. With any other layout, or none,
    // it is just a child of the page.
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->insertWidget(0, FTV_SchoolGroup, 1);
    FTree = new TSchoolGroupTreeView(*FData, context, FTV_SchoolGroup);
    FTree->OnNodeSelected = [this](TSchoolGroupItem *node) {
        ShowNode(node);
    };
    FView = new TSchoolGroupView(*FData, memberView, *FTree, buddies, this);
    FView->OnParsed = std::move(onParsed);
}

TMainSchoolGroup::~TMainSchoolGroup()
{
    DropDownload();
    // The controller lets go of the data module's slots before the module goes.
    delete FView;
    FView = nullptr;
    // The view was built with a reference to the tree, so the tree goes after it. FData is a child
    // object and goes last, in the QObject destructor.
    delete FTree;
}

QString TMainSchoolGroup::ArchiveName(const QUrl &url)
{
    // The name is checked after decoding, so "a%5Cb.zip" is seen to hold a backslash and gives
    // "SchoolGroup.zip". So does an address that ends in a slash, as its name is empty;
    // ".../list.zip" keeps "list.zip".
    const QString name = url.fileName(QUrl::FullyDecoded);
    const bool plain =
        !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
        std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    return plain ? name : QStringLiteral("SchoolGroup.zip");
}

void TMainSchoolGroup::Download(const QString &url, const QString &folder)
{
    // Comes before the checks, so an empty or unusable address still cancels the download under
    // way.
    DropDownload();
    if (url.isEmpty())
        return;
    const QUrl address(url);
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TMainSchoolGroup.Download > not an http address: ") +
                                                     platform::urlForLog(address));
        return;
    }
    platform::HttpRequest request;
    request.Url = address;
    request.Headers = {
        {"Accept", "*/*"}, {"User-Agent", "Mozilla/4.0"}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    try {
        const SiteAccount account = SiteSettings::process().webServerAccount();
        request.User = account.User;
        request.Password = account.Password;
    } catch (const SiteSettingsError &) {
        // No site settings: asked without an account, as the organisation chart is.
    }
    const QString file = QDir(folder).filePath(ArchiveName(address));
    // Shared with the worker: its copy keeps the transfer alive until Get returns, while FTransfer
    // lets DropDownload abort it from outside.
    auto transfer = std::make_shared<platform::HttpTransfer>();
    FTransfer = transfer;
    // Read after DropDownload has raised the counter, so this is the number of the new run.
    const int run = FDownloadRun;
    QPointer<TMainSchoolGroup> self(this);
    QThreadPool::globalInstance()->start([self, run, transfer, request, file, folder] {
        QString error;
        QDir().mkpath(folder);
        platform::WholeFileWriter out(file);
        if (!out.open()) {
            error = QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
        } else {
            bool tooLarge = false;
            platform::HttpTransfer::Callbacks sink;
            // The size is checked first, so the piece that passes the limit is not written.
            // tooLarge keeps the reason for the message below.
            sink.Body = [&out, &tooLarge](const QByteArray &piece, qint64 received) {
                tooLarge = received > MaxArchiveBytes;
                return !tooLarge && out.write(piece);
            };
            const platform::HttpResponse answer = transfer->Get(request, sink);
            // The causes known here are asked first, because a refused piece may leave an error in
            // the answer too, and that text would hide the real reason. commit() comes last, so
            // only a fully written file from an answer with status 200 gets there.
            if (out.failed())
                error = QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
            else if (tooLarge)
                error = QStringLiteral("the archive is larger than %1 bytes").arg(MaxArchiveBytes);
            else if (!answer.Error.isEmpty())
                error = answer.Error;
            else if (answer.Status != 200)
                error = QStringLiteral("HTTP %1 %2").arg(answer.Status).arg(QString::fromLatin1(answer.Reason));
            else if (!out.commit())
                error = QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
            // On any error `out` drops the new file as it goes: the archive there stays.
        }
        if (!error.isEmpty())
            error += QStringLiteral(" (") + platform::urlForLog(request.Url) + QLatin1Char(')');
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, file, error] {
                // self is null once the object is gone, and another number means the run was
                // dropped. If run 3 is loading and a new call makes the counter 4, the outcome of
                // 3 is ignored without a log line.
                if (self && self->FDownloadRun == run)
                    self->Downloaded(file, error);
            },
            Qt::QueuedConnection);
    });
}

void TMainSchoolGroup::Downloaded(const QString &file, const QString &error)
{
    FTransfer.reset();
    if (!error.isEmpty()) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TMainSchoolGroup.Download > ") + error);
        return;
    }
    FData->FileDone(file);
}

void TMainSchoolGroup::DropDownload()
{
    // Raised before the abort, so whatever the stopped worker still posts no longer matches.
    ++FDownloadRun;
    if (FTransfer)
        FTransfer->Abort();
    FTransfer.reset();
}

void TMainSchoolGroup::ShowNode(const TSchoolGroupItem *node)
{
    // Without a node the panel keeps what it shows.
    if (!node || !FMemberView)
        return;
    // These start empty, so a group, or a member without a record, clears the details of the one
    // shown before.
    QString name, phone, inner, mobile, email;
    if (node->IsGroup()) {
        name = static_cast<const TSchoolGroupGroup *>(node)->Name;
    } else {
        const auto *member = static_cast<const TSchoolGroupMember *>(node);
        // "Kim" with the school "Hana" is shown as "Kim(Hana)".
        name = member->School.isEmpty() ? member->Name
                                        : member->Name + QLatin1Char('(') + member->School + QLatin1Char(')');
        if (const TBuddyInfo *record = member->Record) {
            // The record holds CP949 bytes, unlike the name and school of the node, which are text
            // already.
            phone = Cp949::toUnicode(record->Phone());
            inner = Cp949::toUnicode(record->PhoneInner());
            if (!inner.isEmpty())
                inner = QLatin1Char('(') + inner + QLatin1Char(')');
            mobile = Cp949::toUnicode(record->Mobile());
            email = Cp949::toUnicode(record->Email());
        }
    }
    FMemberView->SetNameText(name);
    FMemberView->SetPhoneText(phone);
    FMemberView->SetPhoneInnerText(inner);
    FMemberView->SetMobileText(mobile);
    FMemberView->SetEmailText(email);
    FMemberView->ShowPanel();
}

void TMainSchoolGroup::SetRequestBSN(int tag, int intervalMs)
{
    FData->RequestBSNTag = tag;
    // At least 1 ms, because a QTimer with interval 0 fires on every pass of the event loop.
    FData->Tm_RequestBSN->setInterval(qMax(1, intervalMs));
}

void TMainSchoolGroup::SetTabShown(bool shown)
{
    FData->TabShown = shown;
    if (shown)
        FTV_SchoolGroup->setFocus();
}

void TMainSchoolGroup::Logout()
{
    // The download and the timer stop first, so that no late archive fills the lists again after
    // Clear().
    DropDownload();
    FData->Tm_RequestBSN->stop();
    // The member records the nodes point to go with the user's lists at the next login.
    FView->Clear();
}
