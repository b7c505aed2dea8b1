#pragma once

#include <mutex>
#include <string>

#include "DataBase.h"
#include "DefaultProperties.h"

namespace telemetry {

// Stamps events with the run's cookie id (a new GUID per object, "" when
// none could be made) and with two optional layers of shared properties:
// the base layer first, then the common layer, then "cookie_id", so a later
// one wins over an earlier one and all win over what the caller set.
// Member values are copied by type: strings stay strings, whole numbers that
// fit 64 bits become integers, other numbers stay reals, booleans become 0/1,
// arrays become integer arrays (non-numeric elements 0, numbers truncated and
// clamped to 32 bits), objects and nulls are left out. Any thread.
class DefaultDater final : public DataBase {
 public:
  DefaultDater();

  void SetCommonProperties(PropertiesBase* bag) override;
  void SetBaseProperties(PropertiesBase* bag) override;
  void FillEvent(PropertiesBase* eventBag) override;

  const std::string& CookieId() const { return cookieId_; }

 private:
  static void ReplaceLayer(DefaultProperties& layer, std::mutex& lock, PropertiesBase* bag);
  static void CopyLayer(const DefaultProperties& layer, std::mutex& lock, PropertiesBase& eventBag);

  DefaultProperties common_;
  DefaultProperties base_;
  const std::string cookieId_;
  std::mutex commonMutex_;
  std::mutex baseMutex_;
};

}  // namespace telemetry
