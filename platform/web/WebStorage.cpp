/*
 * Passes saves of the settings store on to the page's sync hook, and turns a refusal the page
 * reports into a log warning and an in-game notice.
 */
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <string>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/ui/SaveNotice.h"

namespace platform::web {

void SyncBrowserStorage() {
    EM_ASM({ if (Module.qlSyncStorage) Module.qlSyncStorage(); });
}

void KeepSavesInBrowserStorage() { engine::Settings::OnSaved().Add([] { SyncBrowserStorage(); }); }

}  // namespace platform::web

extern "C" EMSCRIPTEN_KEEPALIVE void ql_web_storage_result(int ok, const char* reason) {
    if (ok) return;
    // Null and empty reasons both get this wording, so the notice has text.
    const std::string why = reason && *reason ? reason : "the browser's storage refused it";
    engine::Log::Warning("Saves: the browser did not keep the progress: " + why);
    if (game::SaveNotice* notice = game::SaveNotice::Instance()) notice->Show(why);
}
