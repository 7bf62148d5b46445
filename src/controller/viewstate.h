#pragma once

#include "common/launcherview.h"

namespace kavnir {

struct ViewState
{
    // The sidebar's tabs hand in plain numbers.
    int tabIndex = LauncherView::RemoteAccessTab;
    LauncherView::Page viewIndex = LauncherView::Login;
};

} // namespace kavnir
