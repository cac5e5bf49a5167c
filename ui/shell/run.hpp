#pragma once
// The whole life of the program's window: start-up, the event loop, shutdown.

#include "records/error.hpp"

namespace larkspan::ui::shell {

// Returns when the window has closed, or at once with the error that stopped start-up.
Status run(int& argc, char** argv);

}  // namespace larkspan::ui::shell
