/*
 * Defines the category under which the update code logs, kavnir.update.
 */
#include "account/updatelogging.h"

namespace kavnir {

Q_LOGGING_CATEGORY(lcUpdate, "kavnir.update")

} // namespace kavnir
