// Taking up a VMS account or port that has just been stored.
#pragma once

#include <functional>

#include "nx/vms_client.hpp"

namespace vyrn::automation {

using VmsClientFactory = std::function<nx::VmsClient()>;

// After the VMS account or port changed: the old account's session token is cleared, the local
// server's identity (ID, version) is read with a client of the new settings, and then, with a
// client made afresh (the administrator check asks in the form of the VMS's generation, which a
// fresh installation learns only here), whether the stored account is a VMS administrator. The
// outcome is logged. Logins the pages remember are the caller's to forget. The settings are those
// of `database`, and the clients come from `makeClient` (by default, clients of those settings).
bool adoptNewConnection(db::Database& database, const VmsClientFactory& makeClient = {});

}  // namespace vyrn::automation
