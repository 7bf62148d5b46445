#pragma once

#include "common/launchererror.h"

namespace kavnir {

// Data from the service or from a saved record does not have the form it must have.
class ServiceFormatError : public LauncherError
{
public:
    using LauncherError::LauncherError;
};

} // namespace kavnir
