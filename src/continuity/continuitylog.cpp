/*
 * Defines the logging category that lets continuity messages be filtered by name.
 */
#include "continuity/continuitylog.h"

Q_LOGGING_CATEGORY(lcContinuity, "kavnir.continuity")
