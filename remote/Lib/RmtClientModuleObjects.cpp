// Linked objects across a client module: the manager's recorded data goes out as the field "$" of
// a ".$." call, and ".$." values of replies carry the other end's data in "$" and the real result
// in ".". Nothing of it runs unless ObjectLinks asks for it; a manager is made only for a module
// whose setting allows one, and only registered constructors create objects.

#include "remote/Lib/RmtClientModule.h"

#include <atomic>

namespace {

// The one module of the process that links objects automatically on the client side.
std::atomic<TRmtClientModule *> AutoClientModule{nullptr};

bool isAutoClient(TRmtObjectLinkSupport value)
{
    return value == TRmtObjectLinkSupport::ol_AutoClient || value == TRmtObjectLinkSupport::ol_AutoBoth;
}

bool isAutoServer(TRmtObjectLinkSupport value)
{
    return value == TRmtObjectLinkSupport::ol_AutoServer || value == TRmtObjectLinkSupport::ol_AutoBoth;
}

const QString LinkCallName = QStringLiteral(".$.");

} // namespace

// Claims or gives up the process-wide automatic client slot before the new setting is stored, so a
// refused claim throws and leaves FObjectLinks as it was.
void TRmtClientModule::SetObjectLinks(TRmtObjectLinkSupport value)
{
    if (isAutoClient(value)) {
        TRmtClientModule *holder = nullptr;
        // When the exchange fails, holder receives the current owner. Finding this module there is
        // fine: going from ol_AutoClient to ol_AutoBoth keeps the claim it already has.
        if (!AutoClientModule.compare_exchange_strong(holder, this) && holder != this) {
            throw ERmtPlain(QStringLiteral("Only one TRmtClientModule with ObjectLinks=ol_AutoClient/ol_AutoBoth "
                                           "allowed per Application."));
        }
    } else {
        TRmtClientModule *self = this;
        // Clears the slot only if this module holds it; a claim by another module stays.
        AutoClientModule.compare_exchange_strong(self, nullptr);
    }
    FObjectLinks = value;
    if (value == TRmtObjectLinkSupport::ol_None)
        ReleaseObjectManager();
}

void TRmtClientModule::ActivateObjectManager(bool create)
{
    if (FObjectLinks == TRmtObjectLinkSupport::ol_None)
        throw ERmtPlain(QStringLiteral("ActivateObjectManager: ObjectLinks = ol_None"));
    if (!FObjectManager && create)
        CreateObjectManager();
    if (!FObjectManager)
        throw ERmtPlain(QStringLiteral("ActivateObjectManager failed"));
    // The active manager is set for the calling thread, so each thread that works with linked
    // objects has to activate it for itself.
    SetActiveObjectManager(FObjectManager.get());
}

TRmtClientObjectManager *TRmtClientModule::CreateObjectManager()
{
    if (FObjectManager)
        return FObjectManager.get();
    FObjectManager = std::make_unique<TRmtClientObjectManager>(false);
    FObjectManager->SetGroupName(FObjectManagerKey);
    // Both callbacks capture this and read FObjectSender when they run, so they use the connection
    // of the latest linked data, not one fixed at creation.
    FObjectManager->OnDataReady = [this](TRmtBasicRemoteObjectManager &) {
        SendObjectData();
    };
    FObjectManager->OnObjectCreate = [this](TRmtObject *, TRmtObjectCall &call) {
        if (OnObjectCreate)
            OnObjectCreate(FObjectSender, call);
    };
    return FObjectManager.get();
}

void TRmtClientModule::ReleaseObjectManager()
{
    FObjectManager.reset();
}

// Sends what the manager has recorded as a request of its own, outside any batch being prepared.
// The target is the connection that last brought object data, or Client() before there was one.
void TRmtClientModule::SendObjectData()
{
    if (!FObjectManager)
        return;
    TRmtConnection *target = Target(FObjectSender);
    TRmtValuePtr data = FObjectManager->TakeData();
    if (!data || !target)
        return;
    // Captures by reference and moves data out, so it must run once and before this function
    // returns.
    auto fill = [&](TRmtConnection *sender, TRmtValue *value) {
        value->NewFunction(LinkCallName)->SetAsObject(QStringLiteral("$"), std::move(data));
        if (OnObjectDataOut)
            OnObjectDataOut(sender, value);
    };
    target->PostRequest(SingleCallRequest(&FObjectLinkHandler, target, fill, false), true);
}

// Splits a ".$." value for DeliverValues. True means it was taken apart here, even when no manager
// existed to execute its data.
bool TRmtClientModule::TakeObjectData(TRmtConnection *sender, TRmtValuePtr &value)
{
    auto *call = dynamic_cast<TRmtFunctionInfo *>(value.get());
    if (FObjectLinks == TRmtObjectLinkSupport::ol_None || !call || call->FunctionName != LinkCallName)
        return false;
    // Only the automatic server settings create a manager on arrival. With ol_AutoClient and no
    // manager the "$" data is passed over, yet the "." result is still handed back.
    if (!FObjectManager && isAutoServer(FObjectLinks))
        CreateObjectManager();
    const qsizetype dataField = [&] {
        for (qsizetype i = 0; i < call->GetFieldCount(); ++i) {
            if (call->GetFieldName(i) == u"$")
                return i;
        }
        return qsizetype(-1);
    }();
    TRmtValuePtr result;
    for (qsizetype i = 0; i < call->GetFieldCount(); ++i) {
        if (call->GetFieldName(i) == u".")
            result = call->DetachField(i);
    }
    if (FObjectManager) {
        auto data = std::make_unique<TRmtValue>(call->DetachField(dataField));
        if (OnObjectDataIn)
            OnObjectDataIn(sender, data.get());
        // Set before Execute, because creating objects or answering with new data during it calls
        // back into OnObjectCreate and SendObjectData, which need this connection.
        FObjectSender = sender;
        std::unique_ptr<TRmtArray> errors = FObjectManager->Execute(nullptr, data.get());
        if (errors && OnObjectLinkErrors) {
            TRmtValue reported(std::move(errors));
            OnObjectLinkErrors(sender, data.get(), &reported);
        }
    }
    // Without a "." field the caller's value becomes null.
    value = std::move(result);
    return true;
}

void TRmtClientModule::ObjectLinksAtSessionClose()
{
    if (FObjectLinks == TRmtObjectLinkSupport::ol_None || !FObjectManager)
        return;
    // Must be read before the release, which destroys the manager this pointer is compared with.
    const bool active = GetActiveObjectManager() == FObjectManager.get();
    ReleaseObjectManager();
    // An automatic client goes on with an empty manager, active again if the old one was. Under
    // the other settings a manager comes back only through ActivateObjectManager or, for automatic
    // servers, the next ".$." value.
    if (isAutoClient(FObjectLinks)) {
        CreateObjectManager();
        if (active)
            SetActiveObjectManager(FObjectManager.get());
    }
}
