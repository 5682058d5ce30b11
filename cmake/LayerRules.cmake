# The layering, one line a product folder, lowest floor first: what the folder's sources may
# include. A folder name allows every header of that folder; a pattern such as
# "contacts/*Services.h" allows only the services interfaces of a folder on the same floor.
# cmake/CheckLayers.cmake enforces it on every build.
#
#   platform <- core <- protocol <- history <- {transfer, contacts, conversations} <- client
#
# An interface through which a lower folder calls up lives in the lowest folder that calls it
# (protocol/MainWindowServices.h, protocol/HistoryLogon.h, core/IniMessengerServices.h); the higher
# folder implements it.

set(ORLIN_LAYER_FOLDERS platform core protocol history transfer contacts conversations client testserver)

set(ORLIN_LAYER_platform      platform)
set(ORLIN_LAYER_core          platform core)
set(ORLIN_LAYER_protocol      platform core protocol)
set(ORLIN_LAYER_history       platform core protocol history)
set(ORLIN_LAYER_transfer      platform core protocol history transfer)
set(ORLIN_LAYER_contacts      platform core protocol history transfer contacts conversations/*Services.h)
set(ORLIN_LAYER_conversations platform core protocol history transfer conversations contacts/*Services.h)
set(ORLIN_LAYER_client        platform core protocol history transfer contacts conversations client)
# The stand-in servers speak the protocol; they know nothing of the windows.
set(ORLIN_LAYER_testserver    platform core protocol testserver remote/Lib)
# Folders two levels deep are floors of their own; a header belongs to the longest folder its
# path starts with.
list(APPEND ORLIN_LAYER_FOLDERS remote/Lib)
set(ORLIN_LAYER_remote/Lib    platform core remote/Lib)
# The sticky-note program stands on core alone.
list(APPEND ORLIN_LAYER_FOLDERS notes)
set(ORLIN_LAYER_notes         platform core notes)
# The viewer program and its screen, file and chat modules stand on the wire layer.
list(APPEND ORLIN_LAYER_FOLDERS remote/Modules)
set(ORLIN_LAYER_remote/Modules platform core remote/Lib remote/Modules)
# The history conversion library stands on the history store's schema and the note packets.
list(APPEND ORLIN_LAYER_FOLDERS converter)
set(ORLIN_LAYER_converter     platform core protocol history converter)
# The test service plays the remote host with the viewer's own file transfer and chat modules.
list(APPEND ORLIN_LAYER_testserver remote/Modules)
# The plug-in libraries stand on core and their shared skeleton; they read the messenger's records
# as byte images and never include the messenger's own folders.
list(APPEND ORLIN_LAYER_FOLDERS plugins/common plugins/Quarn plugins/Vurn plugins/Memvo)
set(ORLIN_LAYER_plugins/common platform core plugins/common)
set(ORLIN_LAYER_plugins/Quarn  platform core plugins/common plugins/Quarn)
set(ORLIN_LAYER_plugins/Vurn   platform core plugins/common plugins/Vurn)
set(ORLIN_LAYER_plugins/Memvo  platform core plugins/common plugins/Memvo)
