#pragma once
// Gives the user record the per-login stores of the protocol layer.

class TUserInfo;

// Installs the link folders, the saved-note queues, the note reassembly set and the data
// reassembly set, in the order the record resets them. A plug-in host, when there is one,
// goes in before these.
void InstallUserStores(TUserInfo &user);
