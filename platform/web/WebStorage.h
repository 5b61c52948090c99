// The browser keeps the data folder (settings, saved progress, the player's levels) in its
// persistent storage: the page mounts it from IndexedDB before the game starts, and writes it back
// after every save of the settings store (and when the page is hidden or left). A write the
// browser refuses (private browsing, storage full) is shown to the player like a full disk.
#pragma once

namespace platform::web {

// Asks the page to write the data folder back after each save of the settings store.
void KeepSavesInBrowserStorage();
// Asks the page to write the data folder back now (after a level file was made, saved or deleted).
void SyncBrowserStorage();

}  // namespace platform::web

// Called by the page with the outcome of each write back; a refusal shows "Progress could not be
// saved: <reason>" as a failed save does.
extern "C" void ql_web_storage_result(int ok, const char* reason);
