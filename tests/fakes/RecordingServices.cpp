// Compiles every recording fake against its interface: none may be left abstract.
#include "RecordingContacts.h"
#include "RecordingConversations.h"
#include "RecordingHistory.h"
#include "RecordingMainWindow.h"
#include "RecordingPlugInHost.h"
#include "RecordingTransfer.h"

#include <type_traits>

static_assert(!std::is_abstract_v<RecordingMainWindow>);
static_assert(!std::is_abstract_v<RecordingHistory>);
static_assert(!std::is_abstract_v<RecordingConversations>);
static_assert(!std::is_abstract_v<RecordingTransfer>);
static_assert(!std::is_abstract_v<RecordingContacts>);
static_assert(!std::is_abstract_v<RecordingPlugInHost>);
