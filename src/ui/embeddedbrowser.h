#pragma once

namespace kavnir {

// Makes the embedded browser usable in this process. Must run before the application
// object exists (it chooses the window's graphics API). Cheap: the browser's library is
// loaded, and its processes started, only when the first page view is made.
void prepareEmbeddedBrowser();

// Whether prepareEmbeddedBrowser ran in this process; the notice pages fall back to their
// own HTML view otherwise.
bool isEmbeddedBrowserPrepared();

} // namespace kavnir
