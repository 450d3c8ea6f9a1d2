#pragma once
// Connecting to PostgreSQL behind a list of hosts (a primary and its replicas,
// "host=a,b" with target_session_attrs): every host is tried at once and the
// first that answers as the address asks is taken. libpq tries them one after
// another, so a dead host first in the list (the primary that just died) costs
// every connect its whole connect_timeout before the promoted replica is asked.

#include <string>

struct pg_conn;

namespace velkari::server {

// A libpq message without its trailing line break.
std::string pgMessage(const char* message);

// A connection with the options of the address; null with the reason on failure.
pg_conn* connectFirstAnswering(const std::string& target, std::string& error);
// A new connection with the options of an open (or broken) one.
pg_conn* reconnectFirstAnswering(pg_conn* old, std::string& error);

} // namespace velkari::server
