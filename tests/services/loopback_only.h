#pragma once

namespace tavimo::test {

// Every connect() of this test program goes through a guard that refuses (ECONNREFUSED) and counts
// each attempt to reach an address outside loopback; local sockets and loopback pass.
int OutsideConnectionAttempts();

} // namespace tavimo::test
