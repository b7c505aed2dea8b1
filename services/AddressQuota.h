#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

// Counts the open connections of each client address and refuses one more
// than the cap, so one client cannot take every connection a host serves.
// Any thread may call; the quota must outlive every ticket it hands out.
//
//   AddressQuota quota(16);
//   std::optional<AddressQuota::Ticket> ticket = quota.Take("127.0.0.1");
//   if (!ticket) close(fd);  // the address has 16 open already
class AddressQuota {
 public:
  // Holds one place of an address; gives it back when destroyed.
  class Ticket {
   public:
    Ticket(AddressQuota& quota, std::string address) : quota_(&quota), address_(std::move(address)) {}
    ~Ticket();
    Ticket(Ticket&& other) noexcept : quota_(other.quota_), address_(std::move(other.address_)) {
      other.quota_ = nullptr;
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    Ticket& operator=(Ticket&&) = delete;

   private:
    AddressQuota* quota_;
    std::string address_;
  };

  explicit AddressQuota(int perAddress) : perAddress_(perAddress) {}

  // A place for one more connection from `address`; nothing when it has the cap.
  std::optional<Ticket> Take(const std::string& address);

 private:
  void Release(const std::string& address);

  const int perAddress_;
  std::mutex mutex_;
  std::map<std::string, int> open_;  // only addresses with at least one
};

}  // namespace services
