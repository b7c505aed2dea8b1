#include "TrackingEndpoint.h"

#include "Config.h"

namespace telemetry {

TrackingEndpoint TrackingEndpoint::FromSettings() {
  return TrackingEndpoint{config::TrackingAddress(), config::TrackingHttpsPort(),
                          config::TrackingDatagramPort(), config::CaFile()};
}

}  // namespace telemetry
