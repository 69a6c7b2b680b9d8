// PostgreSQL connection URIs as the form shows them: never with their password.
#pragma once

#include <string>
#include <string_view>

namespace torva::db::postgres {

// True for a connection URI that libpq reads: "postgresql://..." or "postgres://...".
bool IsPostgresUri(std::string_view data_source);

// The URI with every password in it replaced by "***": the one of the user part
// (postgresql://user:secret@host/... gives postgresql://user:***@host/...) and the value of each
// "password" parameter of the query part (however its name is percent-encoded). The password of a
// keyword/value string ("host=h password='x y'") is masked the same way. Everything else is kept,
// so the auditor still sees which server and database were meant.
std::string MaskPassword(std::string_view uri);

// `message` (libpq's or the server's words about `uri`) with every password of `uri`, as written
// and as decoded, replaced by "***", and `uri` itself by its masked form. libpq quotes the pieces
// of a URI it cannot read, and those may be a password.
std::string ScrubPasswords(std::string_view message, std::string_view uri);

}  // namespace torva::db::postgres
