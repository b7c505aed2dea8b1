#pragma once

#include <cstdint>
#include <string>

#include "DataBase.h"
#include "PropertiesBase.h"
#include "SendBase.h"
#include "SendLogSink.h"

namespace telemetry {

// The telemetry facade's operations; see Analytics. Not deleted through this
// interface.
class AnalyticsBase {
 public:
  virtual bool SetDater(DataBase* dater) = 0;
  virtual bool SetSender(SendBase* sender) = 0;
  virtual bool SetLogSink(SendLogSink* sink) = 0;
  virtual bool Init() = 0;
  virtual bool SetCommonProperties(PropertiesBase* bag) = 0;
  virtual bool SetBaseProperties(PropertiesBase* bag) = 0;
  virtual bool Track(std::int32_t channel, std::int32_t transport, const std::string& eventId,
                     PropertiesBase* bag) = 0;
  virtual bool Track(std::int32_t channel, std::int32_t transport, const std::string& eventId) = 0;

 protected:
  AnalyticsBase() = default;
  AnalyticsBase(const AnalyticsBase&) = default;
  AnalyticsBase& operator=(const AnalyticsBase&) = default;
  ~AnalyticsBase() = default;
};

}  // namespace telemetry
