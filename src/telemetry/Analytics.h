#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>

#include "AnalyticsBase.h"
#include "CKsSingleton.h"
#include "Channels.h"

namespace telemetry {

// The process-wide entry of tracking events: stamps each event with the
// run's common data (the dater) and hands it, with a track id, to the sender,
// which transmits it on its own thread.
//
//   Analytics* analytics = Analytics::GetInstance();
//   analytics->Init();
//   DefaultProperties bag;
//   bag.SetInt("level", 3);
//   analytics->Track(kEventChannel, kDatagramTransport, "open", &bag);
//
// Every operation may be called from any thread at any time; Track never
// waits for the network. Until Init (or SetDater/SetSender) there is no dater
// and no sender: Track fills nothing and sends nothing. Operations that take
// a pointer return false for null and otherwise take ownership of daters and
// senders (the sink stays the caller's). Replaced daters and senders are
// destroyed outside the lock (a sender stops and joins its thread).
//
// The instance from GetInstance lives until the process ends. At exit
// ShutDown stops its sender (see CKsSingleton); Track then still returns
// true and sends nothing. Tests may create instances of their own.
class Analytics final : public AnalyticsBase, public CKsSingleton<Analytics> {
 public:
  Analytics();
  // Deletes the sender (stopping its thread), then the dater.
  virtual ~Analytics();

  bool SetDater(DataBase* dater) override;
  // False (and the sender is deleted) after ShutDown.
  bool SetSender(SendBase* sender) override;
  // For the senders Init creates from now on.
  bool SetLogSink(SendLogSink* sink) override;
  // A new DefaultDater (so a new cookie id) and a new DefaultSender to the
  // endpoint in the settings, replacing the ones there were. False after
  // ShutDown.
  bool Init() override;
  // Forwarded to the dater when there is one; true.
  bool SetCommonProperties(PropertiesBase* bag) override;
  bool SetBaseProperties(PropertiesBase* bag) override;
  // Fills `bag` (may be null) with the common data and hands it to the
  // sender, which has read it when this returns. Always true.
  bool Track(std::int32_t channel, std::int32_t transport, const std::string& eventId,
             PropertiesBase* bag) override;
  // As above with an empty bag.
  bool Track(std::int32_t channel, std::int32_t transport, const std::string& eventId) override;

  // Stops and deletes the sender for good; for process exit.
  void ShutDown();

 private:
  // Nine digits, each group of three in 100..999.
  std::int32_t NextTrackId();

  mutable std::shared_mutex partsMutex_;  // guards the four members below
  std::unique_ptr<DataBase> dater_;
  std::unique_ptr<SendBase> sender_;
  SendLogSink* logSink_ = nullptr;
  bool isShutDown_ = false;
  std::mutex randomMutex_;
  std::mt19937 random_;
};

}  // namespace telemetry
