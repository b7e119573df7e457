#include "services/context.h"
