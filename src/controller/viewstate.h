#pragma once

namespace kavnir {

// viewIndex: 0 login form, 1 lobby, 2 connection screen.
// tabIndex: 0 remote access, 1 notices, 2 main features, 3 customer support,
// 4 session LOG, 5 the admin direct-connect console.
// spectatingPageIndex: 0 main workspace, 1 spectating page.
struct ViewState
{
    int tabIndex = 0;
    int viewIndex = 0;
    int spectatingPageIndex = 0;
};

} // namespace kavnir
