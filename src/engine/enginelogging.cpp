/*
 * Defines the logging category declared in the header, named "kavnir.engine".
 */
#include "engine/enginelogging.h"

namespace kavnir {

Q_LOGGING_CATEGORY(lcEngine, "kavnir.engine")

} // namespace kavnir
