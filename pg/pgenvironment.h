#pragma once

namespace wifv::pg {

// Removes every PG* variable from the process environment, so that nothing
// outside the program can change how its connections behave. Called once at
// start-up, before any connection is made.
void clearEnvironment();

} // namespace wifv::pg
