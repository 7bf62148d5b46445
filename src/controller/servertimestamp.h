#pragma once

// The reader lives below every layer that reads service replies.
#include "common/servertimestamp.h"
