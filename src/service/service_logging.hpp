// Where the service's records go besides standard output, which under a Windows service nobody
// reads: there also the log file var\log\vyrn.log and, for warnings and errors, the Event Log.
// Under systemd the journal keeps standard output (and rotates it), so nothing is added there.
#pragma once

namespace vyrn::service {

// Called when the process starts as the service, before the server runs.
void startServiceLogging();

}  // namespace vyrn::service
