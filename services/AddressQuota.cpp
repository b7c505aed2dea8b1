#include "AddressQuota.h"

namespace services {

AddressQuota::Ticket::~Ticket() {
  if (quota_ != nullptr) {
    quota_->Release(address_);
  }
}

std::optional<AddressQuota::Ticket> AddressQuota::Take(const std::string& address) {
  std::lock_guard lock(mutex_);
  int& open = open_[address];
  if (open >= perAddress_) {
    return std::nullopt;
  }
  ++open;
  return Ticket(*this, address);
}

void AddressQuota::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto entry = open_.find(address);
  if (entry != open_.end() && --entry->second <= 0) {
    open_.erase(entry);
  }
}

}  // namespace services
