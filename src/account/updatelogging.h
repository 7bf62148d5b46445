/*
 * Declares lcUpdate, so that several sources log under one category.
 */
#pragma once

#include <QLoggingCategory>

namespace kavnir {

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

} // namespace kavnir
