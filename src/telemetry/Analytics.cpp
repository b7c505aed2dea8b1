#include "Analytics.h"

#include <curl/curl.h>

#include <ctime>

#include "DefaultDater.h"
#include "DefaultProperties.h"
#include "DefaultSender.h"

namespace telemetry {

Analytics::Analytics() : random_(static_cast<std::uint32_t>(std::time(nullptr))) {
  // The HTTP and TLS libraries' process state is set up before the exit hook
  // is registered (see CKsSingleton), so that at exit it is torn down only
  // after the hook has stopped the sender. libcurl counts these calls and
  // the net layer never cleans up either.
  curl_global_init(CURL_GLOBAL_ALL);
}

Analytics::~Analytics() {
  sender_.reset();
  dater_.reset();
}

bool Analytics::SetDater(DataBase* dater) {
  if (dater == nullptr) {
    return false;
  }
  std::unique_ptr<DataBase> previous(dater);
  std::unique_lock lock(partsMutex_);
  dater_.swap(previous);
  return true;
}

bool Analytics::SetSender(SendBase* sender) {
  if (sender == nullptr) {
    return false;
  }
  std::unique_ptr<SendBase> previous(sender);
  std::unique_lock lock(partsMutex_);
  if (isShutDown_) {
    return false;
  }
  sender_.swap(previous);
  return true;
}

bool Analytics::SetLogSink(SendLogSink* sink) {
  if (sink == nullptr) {
    return false;
  }
  std::unique_lock lock(partsMutex_);
  logSink_ = sink;
  return true;
}

bool Analytics::Init() {
  SendLogSink* sink = nullptr;
  {
    std::shared_lock lock(partsMutex_);
    sink = logSink_;
  }
  return SetDater(new DefaultDater()) && SetSender(new DefaultSender(sink));
}

bool Analytics::SetCommonProperties(PropertiesBase* bag) {
  std::shared_lock lock(partsMutex_);
  if (dater_) {
    dater_->SetCommonProperties(bag);
  }
  return true;
}

bool Analytics::SetBaseProperties(PropertiesBase* bag) {
  std::shared_lock lock(partsMutex_);
  if (dater_) {
    dater_->SetBaseProperties(bag);
  }
  return true;
}

bool Analytics::Track(std::int32_t channel, std::int32_t transport, const std::string& eventId,
                      PropertiesBase* bag) {
  std::shared_lock lock(partsMutex_);
  if (dater_) {
    dater_->FillEvent(bag);
  }
  if (sender_) {
    sender_->Send(channel, transport, eventId, bag, NextTrackId());
  }
  return true;
}

bool Analytics::Track(std::int32_t channel, std::int32_t transport, const std::string& eventId) {
  DefaultProperties bag;
  return Track(channel, transport, eventId, &bag);
}

void Analytics::ShutDown() {
  std::unique_ptr<SendBase> stopped;
  std::unique_lock lock(partsMutex_);
  isShutDown_ = true;
  sender_.swap(stopped);
}

std::int32_t Analytics::NextTrackId() {
  std::lock_guard lock(randomMutex_);
  const auto high = random_() % 900;
  const auto middle = random_() % 900;
  const auto low = random_() % 900;
  return static_cast<std::int32_t>(high * 1000000 + middle * 1000 + low + 100100100);
}

}  // namespace telemetry
