// Under systemd the journal keeps the service's standard output: nothing to add.
#include "service/service_logging.hpp"

namespace vyrn::service {

void startServiceLogging() {}

}  // namespace vyrn::service
