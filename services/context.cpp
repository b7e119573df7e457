/*
 * Compiles the constructor and destructor where deleting the Machine is possible.
 */
#include "services/context.h"

#include "platform/machine/machine.h"

namespace tarsel {

Context::Context() = default;
Context::~Context() = default;

}  // namespace tarsel
