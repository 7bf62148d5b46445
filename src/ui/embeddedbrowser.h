#pragma once

namespace kavnir {

// Makes the embedded browser usable in this process. Must run before the application
// object exists (the browser shares the window's graphics context). Cheap: the browser's
// own processes start only when the first page view is made.
void prepareEmbeddedBrowser();

// Whether prepareEmbeddedBrowser ran in this process; the notice pages fall back to their
// own HTML view otherwise.
bool isEmbeddedBrowserPrepared();

} // namespace kavnir
