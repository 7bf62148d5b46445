/*
 * Defines the categories the header declares, all under the "kavnir." prefix, so a single rule
 * such as kavnir.*.debug=true reaches them together.
 */
#include "common/logcategories.h"

Q_LOGGING_CATEGORY(lcApp, "kavnir.app")
Q_LOGGING_CATEGORY(lcController, "kavnir.controller")
Q_LOGGING_CATEGORY(lcAccount, "kavnir.account")
Q_LOGGING_CATEGORY(lcService, "kavnir.service")
Q_LOGGING_CATEGORY(lcEngine, "kavnir.engine")
Q_LOGGING_CATEGORY(lcSeat, "kavnir.seat")
Q_LOGGING_CATEGORY(lcContinuity, "kavnir.continuity")
Q_LOGGING_CATEGORY(lcLedger, "kavnir.ledger")
Q_LOGGING_CATEGORY(lcSystem, "kavnir.system")
Q_LOGGING_CATEGORY(lcWatch, "kavnir.watch")
